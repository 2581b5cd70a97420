// The navigation policy of a web view: the main frame stays on our own pages, no new web view is
// ever made, and http, https, mailto and tel targets leave through the system's handlers.
// Downloads of our page still go through; a dropped file does not replace the page.
#include "shell/application.h"
#include "shell/ipc/opener.h"
#include "support/url.h"

namespace quelvar::shell {
namespace {

std::string uri_of(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

std::string scheme_of(std::string_view uri) {
  const support::UrlParse parsed = support::parse_url(uri);
  return parsed.url ? parsed.url->scheme : std::string();
}

bool leaves_for_system(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void hand_to_system(Application& app, const std::string& uri) {
  if (app.opener && leaves_for_system(scheme_of(uri))) open_with_system(app, uri);
}

// Schemes the engine itself keeps to the page that made them (our downloads) or never loads.
bool stays_with_engine(std::string_view scheme) { return scheme == "blob" || scheme == "data" || scheme == "about"; }

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto& app = *static_cast<Application*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // window.open and target "_blank": never a new web view. A link's click was the opener
      // script's to send out; what it left (Alt, Meta, other schemes) stays here.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        hand_to_system(app, uri_of(webkit_navigation_action_get_request(action)));
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Frames of any origin may load; whether it is the main frame is known at the response.
      // mailto and tel never load in the engine: they go out only on a user's own click.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri = uri_of(webkit_navigation_action_get_request(action));
      const std::string scheme = scheme_of(uri);
      if (scheme == "mailto" || scheme == "tel") {
        if (webkit_navigation_action_is_user_gesture(action)) hand_to_system(app, uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const std::string uri = uri_of(webkit_response_policy_decision_get_request(response));
      if (is_local_page(app, uri) || stays_with_engine(scheme_of(uri))) return FALSE;
      // A download the page asked for still goes ahead; a page that would replace ours does not.
      WebKitURIResponse* head = webkit_response_policy_decision_get_response(response);
      const char* disposition = nullptr;
      if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(head)) {
        disposition = soup_message_headers_get_one(headers, "Content-Disposition");
      }
      const bool attachment = disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
      if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
      hand_to_system(app, uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A refused or failed load off our pages leaves the page as it was, without an error page.
gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data) {
  return uri && !is_local_page(*static_cast<Application*>(data), uri) ? TRUE : FALSE;
}

// A new document in the main frame: the old page's listeners went with it.
void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Application*>(data)->listeners.clear();
}

// The mouse's back and forward buttons (X11 buttons 8 and 9) walk the page's history. The web
// view hands them to the page as button 0, where back and forward cannot be told apart.
gboolean history_buttons(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->button != 8 && event->button != 9) return FALSE;
  // The release (and a double press) is swallowed too, so the page sees nothing of the button.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  if (event->button == 8 && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
  if (event->button == 9 && webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
  return TRUE;
}

}  // namespace

void connect_navigation_policy(Application& app, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), &app);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), &app);
  g_signal_connect(view, "load-failed", G_CALLBACK(load_failed), &app);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), &app);
  g_signal_connect(view, "button-press-event", G_CALLBACK(history_buttons), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(history_buttons), nullptr);
}

std::optional<std::string> open_with_system(Application& app, std::string_view url) {
  const support::UrlParse parsed = support::parse_url(url);
  if (!parsed.url || !config::opener_scheme_allowed(app.context.grant, parsed.url->scheme)) {
    return "Not allowed to open " + std::string(url) + ": only http, https, mailto and tel links can be opened";
  }
  // What was checked is what is opened: the parsed URL's own serialisation.
  const std::string target = support::serialize_url(*parsed.url);
  if (auto opened = open_uri(target); !opened) return "Could not open " + std::string(url) + ": " + opened.message();
  return std::nullopt;
}

}  // namespace quelvar::shell
