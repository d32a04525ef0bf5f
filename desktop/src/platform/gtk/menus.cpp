/*
 * Builds the menu bar and the actions behind it. The application-wide actions, quit and about, go
 * on the GtkApplication in installMenus during startup. The rest go on the main window in
 * installWindowActions once that window exists. Menu items refer to the two groups by the "app."
 * and "win." prefixes. Every action gets the GtkShell's address as user data, and the editing
 * items forward to the web view's editing commands.
 */
#include "gtk-shell.hpp"

namespace brimlet {
namespace {

// Every action below is registered with the shell's address as its user data.
GtkShell& shellOf(gpointer data)
{
    return *static_cast<GtkShell*>(data);
}

void quit(GSimpleAction*, GVariant*, gpointer data)
{
    g_application_quit(G_APPLICATION(shellOf(data).application));
}

void about(GSimpleAction*, GVariant*, gpointer data)
{
    auto& shell = shellOf(data);
    auto const& config = *shell.context->config;
    // The dialog is parented to the main window, and its property list ends with nullptr.
    gtk_show_about_dialog(shell.window,
        "program-name", std::string(config.productName).c_str(),
        "version", std::string(config.version).c_str(),
        "comments", "Instagram insights with an AI assistant",
        nullptr);
}

void runEditingCommand(gpointer data, const char* command)
{
    auto& shell = shellOf(data);
    // The view is checked before use because it is null until the main window has been created.
    if (shell.view)
        webkit_web_view_execute_editing_command(shell.view, command);
}

void undo(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_UNDO); }
void redo(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_REDO); }
void cut(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_CUT); }
void copy(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_COPY); }
void paste(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_PASTE); }
void selectAll(GSimpleAction*, GVariant*, gpointer data) { runEditingCommand(data, WEBKIT_EDITING_COMMAND_SELECT_ALL); }

void minimize(GSimpleAction*, GVariant*, gpointer data) { gtk_window_minimize(shellOf(data).window); }
void closeWindow(GSimpleAction*, GVariant*, gpointer data) { gtk_window_close(shellOf(data).window); }

void zoom(GSimpleAction*, GVariant*, gpointer data)
{
    auto* window = shellOf(data).window;
    // Toggles the state: a maximized window is restored, and any other one is maximized.
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

void showDocument(gpointer data, std::string_view document)
{
    auto& shell = shellOf(data);
    // The console and the product document are both loaded from the application's origin into the
    // same view.
    webkit_web_view_load_uri(shell.view, appUrl(*shell.context->config, document).c_str());
}

// The bundle's console document has no other way in on the desktop: the
// window always opens the product document.
void showConsole(GSimpleAction*, GVariant*, gpointer data) { showDocument(data, shellOf(data).context->config->consoleDocument); }
void showBrimlet(GSimpleAction*, GVariant*, gpointer data) { showDocument(data, shellOf(data).context->config->window.document); }

// Each pair is a label and a detailed action name, and the caller owns the returned menu.
GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items)
{
    GMenu* menu = g_menu_new();
    for (auto const& [label, action] : items)
        g_menu_append(menu, label, action);
    return menu;
}

void appendSection(GMenu* menu, GMenu* items)
{
    // The section keeps its own reference to `items`, so the caller's reference is released here;
    // appendSubmenu does the same with the submenu.
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(items));
    g_object_unref(items);
}

void appendSubmenu(GMenu* bar, const char* label, std::initializer_list<GMenu*> sections)
{
    GMenu* menu = g_menu_new();
    for (auto* items : sections)
        appendSection(menu, items);
    g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
    g_object_unref(menu);
}

GMenuModel* menuBarModel()
{
    GMenu* bar = g_menu_new();
    // "app." items resolve against the application's actions, and "win." items against the active
    // GtkApplicationWindow's actions.
    appendSubmenu(bar, "Brimlet", { section({ { "About Brimlet", "app.about" } }), section({ { "Quit Brimlet", "app.quit" } }) });
    appendSubmenu(bar, "Edit",
        { section({ { "Undo", "win.undo" }, { "Redo", "win.redo" } }),
            section({ { "Cut", "win.cut" }, { "Copy", "win.copy" }, { "Paste", "win.paste" } }),
            section({ { "Select All", "win.select-all" } }) });
    appendSubmenu(bar, "Window",
        { section({ { "Minimize", "win.minimize" }, { "Zoom", "win.zoom" } }),
            section({ { "Gateway Console", "win.show-console" }, { "Back to Brimlet", "win.show-brimlet" } }),
            section({ { "Close Window", "win.close" } }) });
    return G_MENU_MODEL(bar);
}

} // namespace

void installMenus(GtkShell& shell)
{
    static const GActionEntry entries[] = {
        { "quit", quit, nullptr, nullptr, nullptr, { 0 } },
        { "about", about, nullptr, nullptr, nullptr, { 0 } },
    };
    // The shell's address, passed here as user data, reaches each callback as `data`.
    g_action_map_add_action_entries(G_ACTION_MAP(shell.application), entries, G_N_ELEMENTS(entries), &shell);
    const char* quitAccels[] = { "<Control>q", nullptr };
    // Accelerators for both prefixes are set on the application. Ctrl+W resolves to the close
    // action of the active window, which installWindowActions adds later.
    gtk_application_set_accels_for_action(shell.application, "app.quit", quitAccels);
    const char* closeAccels[] = { "<Control>w", nullptr };
    gtk_application_set_accels_for_action(shell.application, "win.close", closeAccels);
}

GtkWidget* createMenuBar(GtkShell&)
{
    GMenuModel* model = menuBarModel();
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(model);
    // The menu bar takes its own reference to the model, so this one is dropped.
    g_object_unref(model);
    return bar;
}

void installWindowActions(GtkShell& shell)
{
    static const GActionEntry entries[] = {
        { "undo", undo, nullptr, nullptr, nullptr, { 0 } },
        { "redo", redo, nullptr, nullptr, nullptr, { 0 } },
        { "cut", cut, nullptr, nullptr, nullptr, { 0 } },
        { "copy", copy, nullptr, nullptr, nullptr, { 0 } },
        { "paste", paste, nullptr, nullptr, nullptr, { 0 } },
        { "select-all", selectAll, nullptr, nullptr, nullptr, { 0 } },
        { "minimize", minimize, nullptr, nullptr, nullptr, { 0 } },
        { "zoom", zoom, nullptr, nullptr, nullptr, { 0 } },
        { "close", closeWindow, nullptr, nullptr, nullptr, { 0 } },
        { "show-console", showConsole, nullptr, nullptr, nullptr, { 0 } },
        { "show-brimlet", showBrimlet, nullptr, nullptr, nullptr, { 0 } },
    };
    // This must run after shell.window is set; createMainWindow calls it once the view and the
    // menu bar are in place.
    g_action_map_add_action_entries(G_ACTION_MAP(shell.window), entries, G_N_ELEMENTS(entries), &shell);
}

} // namespace brimlet
