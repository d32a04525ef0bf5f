/*
 * Builds the WebKitGTK view that shows the application. A private URI scheme is answered from the
 * embedded asset table, and a content manager injects the bridge script and answers its messages.
 * A policy handler keeps navigation inside the app's origin, and load tracking holds back scripts
 * for page events until a document is ready. setUpWebContext must run before createWebView, which
 * reads the context and network session it stores. Every callback gets the same GtkShell pointer,
 * so the shell must outlive the view.
 */
#include "../../lib/asset-lookup.hpp"
#include "../../lib/bridge-commands.hpp"
#include "../../lib/bridge-script.hpp"
#include "../../lib/url-policy.hpp"
#include "gtk-shell.hpp"
#include "secret-store.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace brimlet {
namespace {

// The data pointer is always the &shell passed when the handlers in this file are connected or
// registered.
GtkShell& shellOf(gpointer data)
{
    return *static_cast<GtkShell*>(data);
}

bool environmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    // Only the exact value "1" turns a flag on; "true" or "yes" do not.
    return value && std::string_view(value) == "1";
}

void finishWithError(WebKitURISchemeRequest* request, const Error& failure)
{
    // NotFound maps to G_IO_ERROR_NOT_FOUND; every other code maps to G_IO_ERROR_INVALID_DATA.
    auto code = failure.code == ErrorCode::NotFound ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_INVALID_DATA;
    GError* error = g_error_new_literal(G_IO_ERROR, code, failure.message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Every request of the private origin is answered from the embedded table;
// a request for another host of the scheme is a different origin and gets
// nothing.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data)
{
    auto& shell = shellOf(data);
    auto const& config = *shell.context->config;
    if (urlOrigin(webkit_uri_scheme_request_get_uri(request)) != config.privateOrigin) {
        finishWithError(request, { ErrorCode::NotFound, "unknown host" });
        return;
    }
    auto served = serveAsset(shell.context->assets, webkit_uri_scheme_request_get_path(request), shellLog());
    if (served.isError()) {
        logLine(LogLevel::Warning, served.error().message);
        finishWithError(request, served.error());
        return;
    }
    // The asset bytes move to the heap so GBytes can point at them without copying; the lambda
    // deletes them when the last reference drops, which can be after this handler returns.
    auto* bytes = new std::vector<unsigned char>(std::move(served.value().bytes));
    GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
        [](gpointer owned) { delete static_cast<std::vector<unsigned char>*>(owned); }, bytes);
    auto size = static_cast<gint64>(g_bytes_get_size(body));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    // The stream now holds its own reference to body, so dropping ours here does not free the
    // bytes.
    g_bytes_unref(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    std::string contentType(served.value().contentType);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    // Streaming WebAssembly compilation reads the type from the headers, not
    // from the response's MIME type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The MIME type goes in both places: the response type and the explicit header.
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    soup_message_headers_set_content_length(headers, size);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void applyVerdict(GtkShell& shell, WebKitPolicyDecision* decision, NavigationVerdict verdict, const char* uri)
{
    if (verdict == NavigationVerdict::Load) {
        webkit_policy_decision_use(decision);
        return;
    }
    // The decision is ignored for both remaining verdicts, so an external URL never loads inside
    // the view.
    webkit_policy_decision_ignore(decision);
    if (verdict == NavigationVerdict::OpenExternally) {
        auto opened = openExternally(shell, uri);
        if (opened.isError())
            logLine(LogLevel::Warning, opened.error().message);
        return;
    }
    // Only the scheme is logged, not the whole URL.
    logLine(LogLevel::Debug, "refused a navigation to a " + urlScheme(uri) + ": URL");
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto& shell = shellOf(data);
    // Returning FALSE leaves response decisions to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI is classified as the empty string.
    if (!uri)
        uri = "";
    // New-window requests are judged without the app origin; ordinary navigation is judged against
    // it.
    auto verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
        ? classifyNewWindow(uri)
        : classifyNavigation(uri, appOrigin(*shell.context->config));
    applyVerdict(shell, decision, verdict, uri);
    // TRUE, because applyVerdict has already used or ignored the decision.
    return TRUE;
}

void flushPendingEvents(GtkShell& shell)
{
    // The queue is taken out first, and clear() puts the moved-from vector back into a known empty
    // state.
    auto scripts = std::move(shell.pendingEventScripts);
    shell.pendingEventScripts.clear();
    for (auto const& script : scripts)
        webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto& shell = shellOf(data);
    if (event == WEBKIT_LOAD_STARTED) {
        // From the start of a load, emitToPage queues scripts again until the load finishes.
        shell.documentReady = false;
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    shell.documentReady = true;
    logLine(LogLevel::Debug, std::string("document loaded: ") + webkit_web_view_get_uri(view));
    flushPendingEvents(shell);
    // Looking up handlers scans every desktop entry: off the main thread,
    // once the first page is up.
    if (!shell.schemeRegistrationDone) {
        // The flag is set before the task starts, so later loads never start another registration.
        shell.schemeRegistrationDone = true;
        GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
        g_task_run_in_thread(task, [](GTask*, gpointer, gpointer, GCancellable*) { registerSchemeHandlerWhenMissing(); });
        // Dropping our reference is allowed here because GTask keeps itself alive while its thread
        // runs.
        g_object_unref(task);
    }
}

// A second check behind the token: only the application's document in the
// window may use the bridge at all.
bool viewShowsApplication(GtkShell& shell)
{
    const char* uri = webkit_web_view_get_uri(shell.view);
    // Before anything has loaded the URI is null and the bridge is refused.
    return uri && urlOrigin(uri) == appOrigin(*shell.context->config);
}

BridgeEnvironment bridgeEnvironment(GtkShell& shell)
{
    // The lambdas hold references to shell, so this environment is valid only while the shell
    // lives; it is rebuilt for each message.
    return {
        .token = shell.bridgeToken,
        .openUrl = [&shell](const std::string& url) { return openExternally(shell, url); },
        .currentUrls = [&shell]() -> const CurrentUrls& { return shell.currentUrls; },
        .innerSize = [&shell]() {
            return InnerSize { gtk_widget_get_width(GTK_WIDGET(shell.view)), gtk_widget_get_height(GTK_WIDGET(shell.view)) };
        },
        .credentials = makeSecretStore(),
    };
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto& shell = shellOf(data);
    // The origin is checked before the message is parsed at all.
    if (!viewShowsApplication(shell)) {
        webkit_script_message_reply_return_error_message(reply, "bridge refused: this page is not part of the application");
        return TRUE;
    }
    // If the message cannot be converted, the handler receives empty text instead of null.
    char* json = jsc_value_to_json(message, 0);
    auto answer = handleBridgeMessage(json ? json : "", bridgeEnvironment(shell));
    g_free(json);
    if (answer.isError()) {
        // Only Refused errors are logged; all errors are returned to the page as the reply's error
        // message.
        if (answer.error().code == ErrorCode::Refused)
            logLine(LogLevel::Warning, answer.error().message);
        webkit_script_message_reply_return_error_message(reply, answer.error().message.c_str());
        return TRUE;
    }
    // The answer is serialized and parsed again as a JavaScript value in the message's own
    // context.
    JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), answer.value().dump().c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void addUserScript(WebKitUserContentManager* manager, const std::string& source, WebKitUserContentInjectedFrames frames,
    const std::string& origin)
{
    std::string pattern = origin + "/*";
    const char* allowList[] = { pattern.c_str(), nullptr };
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), frames,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

// Shell tests drive the page through a script of their own; it gets exactly
// the bridge's reach (the application's origin) and nothing more.
void addTestScript(WebKitUserContentManager* manager, const std::string& origin)
{
    const char* path = std::getenv("BRIMLET_SHELL_TEST_SCRIPT");
    // If the variable is unset or empty, no test script is added.
    if (!path || !*path)
        return;
    std::ifstream in(path);
    // Reads the whole file; a file that cannot be opened yields an empty script.
    std::string source { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    logLine(LogLevel::Warning, std::string("injecting the test script ") + path);
    // Test scripts reach only the top frame, while the bridge script goes into all frames.
    addUserScript(manager, source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, origin);
}

WebKitUserContentManager* createContentManager(GtkShell& shell)
{
    auto origin = std::string(appOrigin(*shell.context->config));
    auto* manager = webkit_user_content_manager_new();
    // A new token is made for each content manager; it must be stored before bridgeScript embeds
    // it, because bridgeEnvironment later checks messages against shell.bridgeToken.
    shell.bridgeToken = makeBridgeToken();
    addUserScript(manager, bridgeScript(shell.bridgeToken), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, origin);
    addTestScript(manager, origin);
    // The handler is connected before the "brimlet" handler is registered, so the first message
    // already has a receiver.
    g_signal_connect(manager, "script-message-with-reply-received::brimlet", G_CALLBACK(onScriptMessage), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "brimlet", nullptr);
    return manager;
}

WebKitSettings* createSettings(const AppConfig& config)
{
    auto* settings = webkit_settings_new();
    // Developer tools are available only when the dev server is in use.
    webkit_settings_set_enable_developer_extras(settings, usesDevServer(config));
    // Page console output can carry user data, so it reaches stdout only
    // when asked for (tests, debugging).
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, environmentFlag("BRIMLET_CONSOLE_TO_STDOUT"));
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    return settings;
}

} // namespace

void setUpWebContext(GtkShell& shell)
{
    auto const& config = *shell.context->config;
    std::string scheme(config.privateScheme);
    shell.webContext = webkit_web_context_new();
    // The scheme handler gets &shell with no destroy function, so the shell must outlive the
    // context.
    webkit_web_context_register_uri_scheme(shell.webContext, scheme.c_str(), onSchemeRequest, &shell, nullptr);
    auto* security = webkit_web_context_get_security_manager(shell.webContext);
    // Pages from the private scheme count as secure, and CORS applies to their requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    std::string identifier(config.identifier);
    // Web data and cache go into per-application "webkit" folders under the user's data and cache
    // directories.
    char* dataDirectory = g_build_filename(g_get_user_data_dir(), identifier.c_str(), "webkit", nullptr);
    char* cacheDirectory = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "webkit", nullptr);
    shell.networkSession = webkit_network_session_new(dataDirectory, cacheDirectory);
    g_free(dataDirectory);
    g_free(cacheDirectory);
}

WebKitWebView* createWebView(GtkShell& shell)
{
    // The content manager is built first because it creates the bridge token.
    auto* manager = createContentManager(shell);
    auto* settings = createSettings(*shell.context->config);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", shell.webContext,
        "network-session", shell.networkSession,
        "user-content-manager", manager,
        "settings", settings,
        nullptr));
    // The view holds its own references to the manager and settings, so ours are dropped here.
    g_object_unref(manager);
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &shell);
    return view;
}

void emitToPage(GtkShell& shell, std::string_view eventName, std::string_view payloadJson)
{
    auto script = eventEmitScript(appOrigin(*shell.context->config), eventName, payloadJson);
    // The script is queued while no document is ready or another page is shown; onLoadChanged runs
    // the queue after the next finished load.
    if (!shell.documentReady || !viewShowsApplication(shell)) {
        shell.pendingEventScripts.push_back(std::move(script));
        return;
    }
    webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace brimlet
