/*
 * Shows GTK file choosers and message boxes without blocking and hands each result to a callback.
 * open, save and show_message follow the same path: build the dialog over the current parent
 * window, move the callback into a heap Pending, connect "response" and show. The handler later
 * takes the Pending back, reads the result, releases the dialog and only then runs the callback.
 * message and ask differ just in the flag they pass to show_message.
 */
#include "platform/gtk_dialogs.h"

#include <cctype>
#include <memory>
#include <utility>

namespace zelvora::platform {

namespace {

// Passed explicitly because a null label would make GTK use its own text in the desktop's
// language.
constexpr const char* kOpenLabel = "فتح";
constexpr const char* kSaveLabel = "حفظ";
constexpr const char* kCancelLabel = "إلغاء";
// This label and the two below are defaults: a non-empty label in MessageOptions replaces them.
constexpr const char* kOkLabel = "موافق";
constexpr const char* kYesLabel = "نعم";
constexpr const char* kNoLabel = "لا";

// GTK 3 patterns are case-sensitive; accept the usual spellings.
std::string any_case_pattern(const std::string& ext) {
    // Each letter becomes a two-way set: "mp3" gives "*.[mM][pP]3". The extension must come
    // without its dot, since "*." is added here.
    std::string pattern = "*.";
    // Unsigned, because isalpha and its relatives are undefined for negative char values such as
    // UTF-8 bytes.
    for (unsigned char c : ext) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

// The chooser takes over each new filter's floating reference, so nothing is unreferenced here. An
// empty list adds no filter.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& ext : filter.extensions) {
            // "*" bypasses any_case_pattern, which would turn it into "*.*" and hide names without
            // a dot. The temporary pattern string lives until the call returns.
            gtk_file_filter_add_pattern(gtk_filter, ext == "*" ? "*" : any_case_pattern(ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

// Carries the callback from the call that shows a dialog to its response handler. The handlers are
// plain function pointers without captures, so this one heap pointer is their only state.
template <class T>
struct Pending {
    Callback<T> done;
};

// GTK gives the caller both the list and its strings: each string is copied and freed in the loop,
// the nodes afterwards because the loop still reads item->next. A null list gives an empty vector.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next) {
        paths.emplace_back(static_cast<char*>(item->data));
        g_free(item->data);
    }
    g_slist_free(files);
    return paths;
}

}  // namespace

// Returns at once; done later receives the chosen paths, or an empty vector when the user cancels.
void GtkDialogs::open(const OpenDialogOptions& options, Callback<std::vector<std::string>> done) {
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // The native chooser is a plain object, not a widget, so the reference obtained here is ours
    // until the response handler drops it.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), parent(), action, kOpenLabel,
                                                               kCancelLabel);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    if (!options.default_path.empty()) {
        // A folder is opened itself, while a file path opens its folder with the file selected.
        // Passing a folder to set_filename would show its parent instead.
        if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
        } else {
            gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
        }
    }
    add_filters(chooser, options.filters);
    auto* pending = new Pending<std::vector<std::string>>{std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         // Takes ownership first, so the Pending is freed on leaving the handler.
                         std::unique_ptr<Pending<std::vector<std::string>>> p(
                             static_cast<Pending<std::vector<std::string>>*>(data));
                         std::vector<std::string> paths;
                         // Must run before the unref below, because the selection belongs to the
                         // dialog.
                         if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(d));
                         g_object_unref(d);
                         p->done(std::move(paths));
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// done receives no value when the user cancels or the choice has no local path.
void GtkDialogs::save(const SaveDialogOptions& options, Callback<std::optional<std::string>> done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), parent(),
                                                               GTK_FILE_CHOOSER_ACTION_SAVE, kSaveLabel, kCancelLabel);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!options.default_path.empty()) {
        // A bare "report.pdf" only fills in the name. "/home/u/report.pdf" is split into folder
        // "/home/u" and name "report.pdf", because the file may not exist yet and so could not be
        // selected.
        if (options.default_path.find('/') == std::string::npos) {
            gtk_file_chooser_set_current_name(chooser, options.default_path.c_str());
        } else {
            gchar* folder = g_path_get_dirname(options.default_path.c_str());
            gchar* name = g_path_get_basename(options.default_path.c_str());
            gtk_file_chooser_set_current_folder(chooser, folder);
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        }
    }
    add_filters(chooser, options.filters);
    auto* pending = new Pending<std::optional<std::string>>{std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         std::unique_ptr<Pending<std::optional<std::string>>> p(
                             static_cast<Pending<std::optional<std::string>>*>(data));
                         std::optional<std::string> path;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             // Null when the chosen location has no local file name; path then
                             // stays empty.
                             if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                                 path = name;
                                 g_free(name);
                             }
                         }
                         g_object_unref(d);
                         p->done(std::move(path));
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkDialogs::message(const std::string& text, const MessageOptions& options, Callback<bool> done) {
    show_message(text, options, false, std::move(done));
}

void GtkDialogs::ask(const std::string& text, const MessageOptions& options, Callback<bool> done) {
    show_message(text, options, true, std::move(done));
}

// Common part of message and ask; question selects two buttons instead of one.
void GtkDialogs::show_message(const std::string& text, const MessageOptions& options, bool question,
                              Callback<bool> done) {
    GtkMessageType type = GTK_MESSAGE_INFO;
    if (options.kind == MessageKind::Warning) type = GTK_MESSAGE_WARNING;
    if (options.kind == MessageKind::Error) type = GTK_MESSAGE_ERROR;
    // Only Info turns into the question icon; a warning or error keeps its own even when asked as
    // a question.
    if (question && options.kind == MessageKind::Info) type = GTK_MESSAGE_QUESTION;
    // Buttons are added by hand below to allow custom labels. The text goes through "%s" so that
    // percent signs in it are shown as they are.
    GtkWidget* dialog = gtk_message_dialog_new(parent(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_NONE, "%s", text.c_str());
    if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
    if (question) {
        const char* no = options.cancel_label.empty() ? kNoLabel : options.cancel_label.c_str();
        const char* yes = options.ok_label.empty() ? kYesLabel : options.ok_label.c_str();
        gtk_dialog_add_button(GTK_DIALOG(dialog), no, GTK_RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(dialog), yes, GTK_RESPONSE_YES);
        // Enter answers yes.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.empty() ? kOkLabel : options.ok_label.c_str(),
                              GTK_RESPONSE_OK);
    }
    auto* pending = new Pending<bool>{std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         std::unique_ptr<Pending<bool>> p(static_cast<Pending<bool>*>(data));
                         gtk_widget_destroy(GTK_WIDGET(d));
                         // Closing the box by Escape or the window manager sends another response
                         // code, so it counts as false.
                         p->done(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK);
                     }),
                     pending);
    gtk_widget_show(dialog);
}

}  // namespace zelvora::platform
