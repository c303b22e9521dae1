#pragma once
// The window "main" with its web view: the page's origin, the message
// channel, navigation rules, close interception and printing.

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_config.h"
#include "platform/platform.h"

namespace zelvora::platform {

class PageBridge;

inline constexpr const char* kPageScheme = "zelvora";
inline constexpr const char* kPageOrigin = "zelvora://localhost/";

struct WindowOptions {
    config::WindowConfig window;
    config::IconPixels icon{};
    std::string bridge_token;
    std::string product_name;
    std::string version;
    bool automation = false;  // let a WebDriver session drive this view
};

class GtkMainWindow final : public MainWindow {
public:
    GtkMainWindow(GtkApplication* app, WindowOptions options, Opener& opener);
    ~GtkMainWindow() override;
    GtkMainWindow(const GtkMainWindow&) = delete;
    GtkMainWindow& operator=(const GtkMainWindow&) = delete;

    void set_bridge(PageBridge* bridge) { bridge_ = bridge; }
    // Shows the window and starts loading the page.
    void show_and_load();
    // Closes the window for good (exit, restart); no close request is sent.
    void destroy();
    GtkWindow* gtk_window() const { return window_; }

    void emit(const std::string& event, const std::string& payload_json) override;
    void present() override;
    WindowState state() const override;
    void toggle_maximize() override;
    void print() override;

private:
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    bool sender_is_our_page() const;
    void hand_to_opener(WebKitNavigationAction* action);

    WindowOptions options_;
    Opener& opener_;
    PageBridge* bridge_ = nullptr;
    GtkWindow* window_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

// The page's address for a path inside the embedded assets.
std::string page_url(const std::string& path);

// True for URLs of our own origin (and the blank documents frames start with).
bool is_own_page_url(const std::string& url);

}  // namespace zelvora::platform
