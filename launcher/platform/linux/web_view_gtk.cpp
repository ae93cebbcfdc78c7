// The web-view window layer on Linux: a GTK 3 window hosting a WebKitGTK 4.1 web view.
//
// The kiosk turns off eight browser settings. WebKitGTK has no switch for some of them, so
// each maps to its WebKitGTK equivalent or to the nearest effect:
//
//   setting                  WebKitGTK
//   statusBar                nothing to turn off: WebKitGTK draws no link-target bubble
//                            (it only announces mouse-target-changed, which nobody handles)
//   zoomControl              zoom-level pinned at 1.0: any change is put back at once
//   browserAcceleratorKeys   key presses with Ctrl, Alt or Super and function keys go
//                            straight to the page, skipping the window's accelerators,
//                            mnemonics and the GTK inspector keys (Ctrl+Shift+D/I, dropped)
//   pinchZoom                a zoom gesture on the web view claims two-finger pinches first
//   swipeNavigation          enable-back-forward-navigation-gestures off
//   builtInErrorPage         load-failed handled: no error page, the view stays blank
//   defaultContextMenus      context-menu handled: no menu opens
//   devTools                 enable-developer-extras off: no inspector
//
// The view also refuses to create new web views ("create" answers none), so nothing ever
// opens a second window.
#include "log.hpp"
#include "platform/heal_pacer.hpp"
#include "platform/web_view.hpp"
#include "platform/window_geometry.hpp"
#include "resources/icon.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

constexpr std::string_view browserArgsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// WebKitGTK reads no browser switches, but the page languages the launcher announces there
// ("--accept-lang=uz,ru,en") are honoured through the context's preferred languages.
std::vector<std::string> acceptLanguages() {
    const char* value = std::getenv(std::string(browserArgsVariable).c_str());
    std::string_view switches = value ? value : "";
    constexpr std::string_view key = "--accept-lang=";
    std::vector<std::string> languages;
    for (std::size_t at = 0; (at = switches.find(key, at)) != std::string_view::npos;) {
        if (at != 0 && !g_ascii_isspace(switches[at - 1])) {
            at += key.size();
            continue;
        }
        auto list = switches.substr(at + key.size());
        list = list.substr(0, list.find_first_of(" \t\r\n"));
        for (std::size_t from = 0; from <= list.size();) {
            auto comma = std::min(list.find(',', from), list.size());
            if (comma > from)
                languages.emplace_back(list.substr(from, comma - from));
            from = comma + 1;
        }
        break;
    }
    return languages;
}

GdkRectangle primaryMonitorArea(GdkDisplay* display) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor)
        gdk_monitor_get_geometry(monitor, &area);
    return area;
}

GList* iconImages() {
    GList* images = nullptr;
    for (auto png : tormoIconPngs) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                    nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader))
                images = g_list_append(images, g_object_ref(image));
        }
        g_object_unref(loader);
    }
    return images;
}

bool isFunctionKey(guint key) {
    return key >= GDK_KEY_F1 && key <= GDK_KEY_F35;
}

class gtkWebViewWindow final : public webViewWindow, public browserSettings {
  public:
    explicit gtkWebViewWindow(const webViewOptions& options);
    ~gtkWebViewWindow() override;

    void* nativeHandle() override { return window_; }
    browserSettings* settings() override { return this; }
    bool turnOff(browserSetting setting) override;
    void setSize(int width, int height, sizeHint hint) override;
    void addDocumentScript(std::string_view script) override;
    void navigate(const std::string& url) override {
        page_ = url;
        webkit_web_view_load_uri(view_, url.c_str());
    }
    void run() override;
    void destroy() override;

  private:
    static gboolean refuse(gpointer) { return TRUE; }
    static GtkWidget* noNewView(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }
    static void pinZoom(WebKitWebView* view, GParamSpec*, gpointer);
    static gboolean filterKeys(GtkWidget* window, GdkEventKey* event, gpointer);
    static gboolean focusView(GtkWidget*, GdkEvent*, gpointer self);
    static void claimPinch(GtkGesture* gesture, GdkEventSequence*, gpointer);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean reloadNow(gpointer self);
    static void onDestroyed(GtkWidget*, gpointer self);

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* scripts_ = nullptr;
    GtkGesture* pinch_ = nullptr;
    bool contextMenuRefused_ = false;
    bool committed_ = false; // the first page has started to show
    bool closed_ = false;
    std::string page_; // the station's own page, which a mend loads again
    healPacer pacer_;
    unsigned lastReason_ = 0; // why the web process ended last
    guint reloadTimer_ = 0;
};

gtkWebViewWindow::gtkWebViewWindow(const webViewOptions& options) {
    auto cache = std::string(g_get_user_cache_dir()) + "/Tormo/WebKit";
    auto* data =
        webkit_website_data_manager_new("base-data-directory", options.userDataFolder.c_str(),
                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    auto languages = acceptLanguages();
    if (!languages.empty()) {
        std::vector<const gchar*> list;
        list.reserve(languages.size() + 1);
        for (const auto& language : languages)
            list.push_back(language.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(context, list.data());
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.debug);
    scripts_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", scripts_, "settings", settings,
                                         nullptr));
    g_object_unref(settings);
    g_object_unref(context);
    if (!options.debug) {
        g_signal_connect(view_, "context-menu", G_CALLBACK(refuse), nullptr);
        contextMenuRefused_ = true;
    }
    g_signal_connect(view_, "create", G_CALLBACK(noNewView), nullptr);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessGone), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, options.width, options.height);
    if (GList* images = iconImages()) {
        gtk_window_set_icon_list(window, images);
        g_list_free_full(images, g_object_unref);
    }
    GdkRectangle screen = primaryMonitorArea(gtk_widget_get_display(window_));
    auto origin = centredOrigin(screen.width, screen.height, options.width, options.height);
    gtk_window_move(window, screen.x + origin.left, screen.y + origin.top);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
    if (options.autoFocus)
        g_signal_connect(window_, "focus-in-event", G_CALLBACK(focusView), this);

    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    gtk_window_present(window);
}

gtkWebViewWindow::~gtkWebViewWindow() {
    if (reloadTimer_ != 0)
        g_source_remove(reloadTimer_);
    destroy();
    if (pinch_)
        g_object_unref(pinch_);
}

bool gtkWebViewWindow::turnOff(browserSetting setting) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    switch (setting) {
    case browserSetting::statusBar:
        return true;
    case browserSetting::zoomControl:
        webkit_web_view_set_zoom_level(view_, 1.0);
        g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(pinZoom), nullptr);
        return true;
    case browserSetting::browserAcceleratorKeys:
        g_signal_connect(window_, "key-press-event", G_CALLBACK(filterKeys), nullptr);
        return true;
    case browserSetting::pinchZoom:
        if (!pinch_) {
            pinch_ = gtk_gesture_zoom_new(GTK_WIDGET(view_));
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch_),
                                                       GTK_PHASE_CAPTURE);
            g_signal_connect(pinch_, "begin", G_CALLBACK(claimPinch), nullptr);
        }
        return true;
    case browserSetting::swipeNavigation:
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        return true;
    case browserSetting::builtInErrorPage:
        g_signal_connect(view_, "load-failed", G_CALLBACK(refuse), nullptr);
        return true;
    case browserSetting::defaultContextMenus:
        if (!contextMenuRefused_)
            g_signal_connect(view_, "context-menu", G_CALLBACK(refuse), nullptr);
        contextMenuRefused_ = true;
        return true;
    case browserSetting::devTools:
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        return true;
    }
    return false;
}

void gtkWebViewWindow::setSize(int width, int height, sizeHint hint) {
    if (closed_)
        return;
    GtkWindow* window = GTK_WINDOW(window_);
    GdkGeometry geometry{};
    switch (hint) {
    case sizeHint::none:
        gtk_window_resize(window, width, height);
        break;
    case sizeHint::fixed:
        gtk_window_set_resizable(window, FALSE);
        gtk_widget_set_size_request(window_, width, height);
        break;
    case sizeHint::minimum:
        geometry.min_width = width;
        geometry.min_height = height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
        break;
    case sizeHint::maximum:
        geometry.max_width = width;
        geometry.max_height = height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MAX_SIZE);
        break;
    }
}

void gtkWebViewWindow::addDocumentScript(std::string_view script) {
    std::string source(script);
    WebKitUserScript* userScript =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts_, userScript);
    webkit_user_script_unref(userScript);
}

void gtkWebViewWindow::run() {
    if (!closed_)
        gtk_main();
}

void gtkWebViewWindow::destroy() {
    if (!closed_)
        gtk_widget_destroy(window_);
}

void gtkWebViewWindow::pinZoom(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

gboolean gtkWebViewWindow::filterKeys(GtkWidget* window, GdkEventKey* event, gpointer) {
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    const bool chord =
        modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK);
    if (!chord && !isFunctionKey(key))
        return FALSE; // ordinary typing takes the usual way
    const bool inspectorKey = (modifiers & GDK_CONTROL_MASK) && (modifiers & GDK_SHIFT_MASK) &&
                              (key == GDK_KEY_d || key == GDK_KEY_i);
    if (!inspectorKey)
        gtk_window_propagate_key_event(GTK_WINDOW(window), event);
    return TRUE;
}

gboolean gtkWebViewWindow::focusView(GtkWidget*, GdkEvent*, gpointer self) {
    auto* me = static_cast<gtkWebViewWindow*>(self);
    gtk_widget_grab_focus(GTK_WIDGET(me->view_));
    return FALSE;
}

void gtkWebViewWindow::claimPinch(GtkGesture* gesture, GdkEventSequence*, gpointer) {
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
}

void gtkWebViewWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<gtkWebViewWindow*>(self)->committed_ = true;
}

// Before the first page has shown, a dead web process means the browser could not be
// created; the launcher then ends with status 1. Later, the page is loaded afresh so that the
// cashier is not left in front of a dead screen: at once, then at most once per ten seconds.
void gtkWebViewWindow::onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) {
    auto* me = static_cast<gtkWebViewWindow*>(self);
    if (!me->committed_) {
        char line[128];
        std::snprintf(line, sizeof line, "veb-ko'rinish yaratilmadi: web-process 0x%X",
                      static_cast<unsigned>(reason));
        logLauncherLine(line);
        std::_Exit(1);
    }
    me->lastReason_ = static_cast<unsigned>(reason);
    auto wait = me->pacer_.failed(healPacer::clock::now());
    if (!wait)
        return; // a reload is already on its way
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
    me->reloadTimer_ = g_timeout_add(static_cast<guint>(milliseconds), reloadNow, me);
}

gboolean gtkWebViewWindow::reloadNow(gpointer self) {
    auto* me = static_cast<gtkWebViewWindow*>(self);
    me->reloadTimer_ = 0;
    me->pacer_.healed(healPacer::clock::now());
    char line[128];
    std::snprintf(line, sizeof line,
                  "veb-ko'rinish jarayoni to'xtadi (0x%X), sahifa qayta yuklanmoqda",
                  me->lastReason_);
    logLauncherLine(line);
    // The station's page, whatever the dead one showed.
    if (!me->page_.empty())
        webkit_web_view_load_uri(me->view_, me->page_.c_str());
    else
        webkit_web_view_reload(me->view_);
    return G_SOURCE_REMOVE;
}

void gtkWebViewWindow::onDestroyed(GtkWidget*, gpointer self) {
    static_cast<gtkWebViewWindow*>(self)->closed_ = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

} // namespace

bool webViewRuntimeReady() {
    static const bool displayOpened = gtk_init_check(nullptr, nullptr);
    return displayOpened;
}

std::filesystem::path webViewDataFolder() {
    return std::filesystem::path(g_get_user_data_dir()) / "Tormo" / "WebKit";
}

std::unique_ptr<webViewWindow> createWebViewWindow(const webViewOptions& options) {
    if (!webViewRuntimeReady())
        return nullptr;
    // WebKitGTK's DMA-BUF renderer shows a blank window on some drivers and virtual displays;
    // the shared-memory path works everywhere. A value set by the user wins.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    return std::make_unique<gtkWebViewWindow>(options);
}

void makeFullscreen(void* nativeHandle) {
    auto* window = GTK_WINDOW(nativeHandle);
    gtk_window_set_decorated(window, FALSE);
    // Cover the screen ourselves as well: without a window manager, nothing honours the
    // full-screen request.
    GdkRectangle screen = primaryMonitorArea(gtk_widget_get_display(GTK_WIDGET(window)));
    gtk_window_move(window, screen.x, screen.y);
    gtk_window_resize(window, screen.width, screen.height);
    gtk_window_fullscreen(window);
}
