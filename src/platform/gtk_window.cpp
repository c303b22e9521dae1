/*
 * Builds the main window with a WebKit view inside, serves the page to it from embedded assets
 * under a custom scheme, and links page and program. Page messages arrive in on_script_message and
 * go to bridge_, whose answer returns through the kept reply; events travel the other way through
 * emit. Navigation off the page's origin is refused and may be passed to the opener. The
 * constructor sets everything up and show_and_load starts the page. destroy clears window_ and
 * view_, which state, emit, present, print and toggle_maximize test before touching GTK.
 */
#include "platform/gtk_window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/bridge.h"
#include "platform/bridge_script.h"
#include "platform/startup_probe.h"

namespace zelvora::platform {

namespace {

// Lets unique_ptr release strings that GLib allocated, which must go to g_free and not to delete.
struct GCharDeleter {
    void operator()(char* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GCharDeleter>;

// Finishes the request with an in-memory body. WebKit may read the stream after this function
// returns, so the body must not live on the stack.
void respond_with(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& mime,
                  std::string body) {
    auto* bytes = new std::string(std::move(body));
    // The bytes borrow the heap string's buffer without copying. The string is deleted when the
    // last reference to the bytes goes, which may be the stream's and not the one dropped below.
    GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
    const gsize length = g_bytes_get_size(data);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    // WebKit takes the bare type; the page sees the full header too.
    const std::string bare = mime.substr(0, mime.find(';'));
    webkit_uri_scheme_response_set_content_type(response, bare.c_str());
    // The response takes ownership of these headers, which is why they are not released with the
    // other objects below.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
}

// Serves the embedded page; anything else under our scheme is a 404.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    // The path is kept encoded here so that it is decoded exactly once, by the unescape call
    // below. A URI that does not parse gives null and ends as a 404.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
    std::optional<Asset> asset;
    if (uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0) {
        // Null for a malformed escape; asset then stays empty and the answer is 404.
        GString_ path(g_uri_unescape_string(g_uri_get_path(uri), nullptr));
        if (path) asset = find_asset(path.get());
    }
    if (uri) g_uri_unref(uri);
    if (!asset) {
        respond_with(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
        return;
    }
    // The body is moved out of the local asset, so a large file is not copied again.
    respond_with(request, 200, "OK", asset->mime_type, std::move(asset->body));
}

// Pixels are RGBA with 8 bits a channel, so a row takes kIconSize * 4 bytes without padding.
// g_bytes_new copies them and the pixbuf keeps its own reference to that copy; the caller must
// unref the result.
GdkPixbuf* icon_pixbuf(const config::IconPixels& pixels) {
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSize,
                                                  config::kIconSize, config::kIconSize * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

// The splash's dark (#020617): the window and the web view show it from the
// first frame, so nothing light flashes before the page paints.
constexpr GdkRGBA kStartupBackground{2 / 255.0, 6 / 255.0, 23 / 255.0, 1.0};
// Has to match the colour above: hex 02, 06 and 17 are 2, 6 and 23. Change both together.
constexpr const char* kWindowCss = "window { background-color: #020617; }";

// Adds the provider to this window's own style context, so other windows, such as dialogs, keep
// their theme. The context holds a reference, hence the unref at the end.
void paint_window_dark(GtkWindow* window) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kWindowCss, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// Used for the data base and the cache base alike, so both get the same subfolder under different
// roots.
std::string data_folder(const char* base) {
    GString_ path(g_build_filename(base, "com.norvixlabs.zelvora", "WebView", nullptr));
    return path.get();
}

}  // namespace

// Drops every leading slash, so "index.html", "/index.html" and "//index.html" give the same URL.
// An empty path gives the bare origin.
std::string page_url(const std::string& path) {
    std::string_view rest = path;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return std::string(kPageOrigin) + std::string(rest);
}

// Decides which navigations on_decide_policy lets the view follow. Blob URLs carry the origin of
// the page that made them after "blob:", so those of other origins do not match.
bool is_own_page_url(const std::string& url) {
    return url.starts_with(kPageOrigin) || url == "about:blank" || url == "about:srcdoc" ||
           url.starts_with(std::string("blob:") + kPageOrigin);
}

GtkMainWindow::GtkMainWindow(GtkApplication* app, WindowOptions options, Opener& opener)
    : options_(std::move(options)), opener_(opener) {
    const auto& cfg = options_.window;
    window_ = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(window_, cfg.title.c_str());
    gtk_window_set_default_size(window_, cfg.width, cfg.height);
    // Only the minimum fields are filled, and GDK_HINT_MIN_SIZE tells GTK to read no others.
    GdkGeometry limits{};
    limits.min_width = cfg.min_width;
    limits.min_height = cfg.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, cfg.resizable);
    gtk_window_set_deletable(window_, cfg.closable);
    if (cfg.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // A null pixbuf just leaves the window without its own icon; the window keeps its own
    // reference to a valid one.
    if (GdkPixbuf* icon = icon_pixbuf(options_.icon)) {
        gtk_window_set_icon(window_, icon);
        g_object_unref(icon);
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    paint_window_dark(window_);

    const std::string data_dir = data_folder(g_get_user_data_dir());
    const std::string cache_dir = data_folder(g_get_user_cache_dir());
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    // The context keeps its own reference to the data manager, so the local one is dropped at
    // once.
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Registered before anything is loaded, since the first page load already uses this scheme.
    // The handler works from the request alone and needs no user data.
    webkit_web_context_register_uri_scheme(context_, kPageScheme, on_scheme_request, nullptr, nullptr);
    // The interface is Arabic: the web view's own texts and navigator.language follow it,
    // whatever language the desktop session runs in.
    const char* const languages[] = {"ar", nullptr};
    webkit_web_context_set_preferred_languages(context_, languages);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Makes WebKit treat the custom scheme as a secure origin, as it does https, and the next call
    // lets requests to it take part in CORS.
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
#ifdef ZELVORA_AUTOMATION
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
#endif

    // The script and the message handler are attached here before the view exists, so they are in
    // place for its first page.
    content_ = webkit_user_content_manager_new();
    const std::string script = bridge_script(options_.bridge_token);
    // Limits the script, which is built from the bridge token, to our own pages. Together with the
    // top-frame flag, this keeps it from being injected into embedded frames and foreign
    // documents.
    const char* const allow[] = {"zelvora://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, kMessageHandlerName, nullptr);
    // The signal detail after "::" must be the same handler name as registered above, or messages
    // never reach on_script_message.
    g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kMessageHandlerName).c_str(),
                     G_CALLBACK(on_script_message), this);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // The presence of the variable is enough; even an empty value turns the developer tools on.
    webkit_settings_set_enable_developer_extras(settings, std::getenv("ZELVORA_DEVTOOLS") != nullptr);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    // The web context, content manager and automation flag can only be given while the view is
    // being built, so it is made through g_object_new with properties instead of being configured
    // afterwards.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content_, "settings", settings, "is-controlled-by-automation",
                                         options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    // Set before the first load, because a web view is white by default until the page paints.
    webkit_web_view_set_background_color(view_, &kStartupBackground);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    // The window now owns the view; view_ is a plain pointer that is valid only as long as the
    // window.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

// The window goes first, and the view with it; then the two references held by this object are
// dropped. A destroy made earlier is harmless, since the second call returns at once.
GtkMainWindow::~GtkMainWindow() {
    destroy();
    if (content_) g_object_unref(content_);
    if (context_) g_object_unref(context_);
}

// Shows the dark window before loading, so the user sees it while the page starts. Call it before
// destroy, as it uses window_ and view_ directly.
void GtkMainWindow::show_and_load() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    webkit_web_view_load_uri(view_, page_url(options_.window.url).c_str());
}

void GtkMainWindow::destroy() {
    if (!window_) return;
    GtkWidget* widget = GTK_WIDGET(window_);
    // Both pointers are cleared before the widget is destroyed, so a handler that runs during
    // destruction and calls back into this object finds no window and does nothing.
    window_ = nullptr;
    view_ = nullptr;
    gtk_widget_destroy(widget);
}

// Collects a snapshot in device pixels: GTK reports logical units, so each size and position is
// multiplied by the scale factor. A width of 800 at scale 2 becomes 1600. Without a window the
// defaults of WindowState are returned.
WindowState GtkMainWindow::state() const {
    WindowState out;
    if (!window_) return out;
    GtkWidget* widget = GTK_WIDGET(window_);
    const char* title = gtk_window_get_title(window_);
    out.title = title ? title : "";
    const int scale = gtk_widget_get_scale_factor(widget);
    out.scale_factor = scale;
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(window_, &width, &height);
    gtk_window_get_position(window_, &x, &y);
    out.inner_width = width * scale;
    out.inner_height = height * scale;
    // First estimate, with inner and outer alike. It stands when the widget has no GdkWindow yet;
    // otherwise the block below replaces the outer values and the inner position.
    out.inner_x = out.outer_x = x * scale;
    out.inner_y = out.outer_y = y * scale;
    out.outer_width = out.inner_width;
    out.outer_height = out.inner_height;
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
        // The frame extents include the title bar and borders drawn by the window manager, while
        // the origin read further down is that of the content, so inner and outer can differ.
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        out.outer_x = frame.x * scale;
        out.outer_y = frame.y * scale;
        out.outer_width = frame.width * scale;
        out.outer_height = frame.height * scale;
        int origin_x = 0, origin_y = 0;
        gdk_window_get_origin(gdk, &origin_x, &origin_y);
        out.inner_x = origin_x * scale;
        out.inner_y = origin_y * scale;
        // These three flags exist only on the GdkWindow, so they keep their defaults until the
        // window is realized.
        const GdkWindowState flags = gdk_window_get_state(gdk);
        out.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
        out.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        out.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
    }
    out.maximized = gtk_window_is_maximized(window_);
    out.focused = gtk_window_is_active(window_);
    out.visible = gtk_widget_get_visible(widget);
    out.decorated = gtk_window_get_decorated(window_);
    out.resizable = gtk_window_get_resizable(window_);
    out.closable = gtk_window_get_deletable(window_);
    out.enabled = gtk_widget_get_sensitive(widget);
    // A gboolean and not a bool, because g_object_get writes a whole int through the pointer. It
    // stays FALSE if there are no settings.
    gboolean dark = FALSE;
    if (GtkSettings* settings = gtk_widget_get_settings(widget))
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    out.dark_theme = dark;
    return out;
}

void GtkMainWindow::toggle_maximize() {
    if (!window_) return;
    if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
}

// Delivers an event to the page, or drops it once the view is gone. payload_json has to be JSON
// text already, as the "null" from on_delete_event is; only the event name is encoded here.
void GtkMainWindow::emit(const std::string& event, const std::string& payload_json) {
    if (!view_) return;
    const std::string script = emit_script(nlohmann::json(event).dump(), payload_json);
    // No completion callback is given, so the script's result and any error it raises are not
    // reported to the caller.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// Brings the window back from the minimized or hidden state and asks for it to be raised, with
// keyboard focus placed on the page rather than on the window itself.
void GtkMainWindow::present() {
    if (!window_) return;
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

// Starts printing from the program's side by running the same handler as a print request from the
// page, so both get the same paper setup.
void GtkMainWindow::print() {
    if (!view_) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(view_);
    on_print(view_, operation, this);
    g_object_unref(operation);
}

gboolean GtkMainWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    // The window never closes by itself: the page decides (exit dialog).
    static_cast<GtkMainWindow*>(self)->emit("app-close-requested", "null");
    // TRUE stops GTK's default handling, which would destroy the window. destroy does not go
    // through this event, so it still closes the window.
    return TRUE;
}

// Judges by the address the view shows at this moment, not by the message itself. No view or no
// address counts as foreign.
bool GtkMainWindow::sender_is_our_page() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri && std::string_view(uri).starts_with(kPageOrigin);
}

gboolean GtkMainWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                          gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    // A message that is not a string is passed on as empty text, so the bridge still gets to
    // answer it.
    std::string text;
    if (jsc_value_is_string(value)) {
        GString_ raw(jsc_value_to_string(value));
        text = raw.get();
    }
    // Holds the reply until the bridge answers, possibly much later.
    std::shared_ptr<WebKitScriptMessageReply> pending(webkit_script_message_reply_ref(reply),
                                                      webkit_script_message_reply_unref);
    // The answer is built in the message's own context, kept alive until then:
    // a value from another virtual machine corrupted the toolkit's heap when
    // large answers were returned.
    std::shared_ptr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), g_object_unref);
    // Both captures are shared pointers because ReplyFn may be copied; the last copy to go
    // releases the reply and the context. The handler's own arguments are only borrowed for the
    // length of the signal.
    ReplyFn answer = [pending, context](const std::string& reply_json) {
        JSCValue* result = jsc_value_new_string(context.get(), reply_json.c_str());
        webkit_script_message_reply_return_value(pending.get(), result);
        g_object_unref(result);
        note_first_bridge_answer();
    };
    // Answers at once with an error if the page calls before a bridge is set, so its request does
    // not wait for a reply that would not come.
    if (!self->bridge_) {
        answer(error_reply("The application is not ready"));
        return TRUE;
    }
    self->bridge_->handle(text, self->sender_is_our_page(), std::move(answer));
    // TRUE tells WebKit that the message is handled here and that the reply may follow later.
    return TRUE;
}

// Passes a refused navigation to the system only if it came from a user gesture and
// check_opener_url accepts the address. The gesture test keeps page scripts from launching
// applications on their own. Failures only go to stderr, since the navigation has no caller to
// tell.
void GtkMainWindow::hand_to_opener(WebKitNavigationAction* action) {
    if (!webkit_navigation_action_is_user_gesture(action)) return;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !config::check_opener_url(uri)) return;
    if (const std::string error = opener_.open(uri); !error.empty()) {
        std::fprintf(stderr, "Could not open %s: %s\n", uri, error.c_str());
    }
}

gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    // Other decisions, such as those about responses, return FALSE and so get WebKit's default
    // treatment.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only plain navigation is allowed here. A request for a new window is refused even for our
    // own address, because there is just this one view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_own_page_url(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Leaving our origin (or opening a new window) never happens inside the
    // window; links the opener allows go to the system's handler instead.
    webkit_policy_decision_ignore(decision);
    self->hand_to_opener(action);
    return TRUE;
}

// Null means that no view is made, so a script's window.open gets no window.
GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

#ifdef ZELVORA_AUTOMATION
namespace {
// Test builds under automation print straight to numbered PDF files in the
// folder named by ZELVORA_TEST_PRINT_DIR: a modal dialog cannot be driven.
bool print_to_test_folder(WebKitPrintOperation* operation) {
    const char* folder = std::getenv("ZELVORA_TEST_PRINT_DIR");
    if (!folder || !*folder) return false;
    // Counts through the life of the process, so the first file is print-1.pdf. A new run starts
    // at 1 again and reuses the names.
    static int printed = 0;
    const std::string path = std::string(folder) + "/print-" + std::to_string(++printed) + ".pdf";
    GString_ uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    // The conversion needs an absolute path. With a relative folder it gives null, and on_print
    // falls back to the dialog.
    if (!uri.get()) return false;
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    // Kept alive until the file is written.
    g_object_ref(operation);
    // Releases the reference taken just above. WebKit emits "finished" after "failed" too, so the
    // failure handler must not unref as well.
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }), nullptr);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                         std::fprintf(stderr, "Printing failed: %s\n", error ? error->message : "unknown");
                     }),
                     nullptr);
    webkit_print_operation_print(operation);
    return true;
}
}  // namespace
#endif

// Runs for the view's "print" signal and for print(). The page setup is A4 portrait with default
// margins and must be set before the operation starts.
gboolean GtkMainWindow::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(setup, a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    webkit_print_operation_set_page_setup(operation, setup);
    bool printed = false;
#ifdef ZELVORA_AUTOMATION
    // Tried only when the window was created for automation; a false result leads to the normal
    // dialog.
    printed = self->options_.automation && print_to_test_folder(operation);
#endif
    // Returns only when the user has closed the dialog.
    if (!printed) webkit_print_operation_run_dialog(operation, self->window_);
    gtk_paper_size_free(a4);
    g_object_unref(setup);
    // TRUE keeps WebKit from opening a second print dialog of its own.
    return TRUE;
}

// Names the application to the automation session, then connects the signal by which the session
// asks for a view to drive.
void GtkMainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Zelvora");
    unsigned major = 0, minor = 0, micro = 0;
    // Parts that cannot be read stay 0: "1.4" gives 1, 4, 0 and an empty version gives 0, 0, 0.
    std::sscanf(self->options_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

// Hands out the existing view instead of a new one, so tests drive the real window. WebKit expects
// a view built with the automation flag, which the constructor sets from options_.automation.
WebKitWebView* GtkMainWindow::on_automation_create_web_view(WebKitAutomationSession*, gpointer self_ptr) {
    return static_cast<GtkMainWindow*>(self_ptr)->view_;
}

}  // namespace zelvora::platform
