// The native side of the platform services: file dialogs, the system's handlers, printing, restart,
// the installer and file drops.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/shell/core/openable_path.hpp"
#include "app/shell/core/updater.hpp"
#include "app/shell/gtk/callback_guard.hpp"
#include "app/shell/gtk/desktop_shell.hpp"
#include "app/shell/gtk/main_thread.hpp"

namespace tavro::shell {

namespace {

// What a dialog needs once the user answers. file_dialog allocates it and on_dialog_response
// deletes it.
struct DialogRequest {
  std::function<void(Json)> done;
  bool multiple = false;
};

// Options without a "filters" array leave the chooser unfiltered, and entries that are not objects
// are skipped. The chooser keeps its own reference to each filter, so the local one is dropped
// after adding.
void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const Json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry.value("name", std::string()).c_str());
    // A suffix is given without its dot and matches in either case: "pdf" accepts both a.pdf and
    // A.PDF.
    for (const Json& extension : entry.value("extensions", Json::array()))
      if (extension.is_string()) gtk_file_filter_add_suffix(filter, extension.get<std::string>().c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    g_object_unref(filter);
  }
}

#if TAVRO_ALLOW_AUTOMATION
// Under automation a test answers the file dialogs: this setting names a file of answers, one path a
// line, each dialog taking (and removing) the first; an empty line, or none left, cancels. Without the
// setting the real dialog opens.
constexpr const char* kScriptedDialogsVariable = "TAVRO_AUTOMATION_DIALOGS";

// Two kinds of "nothing" must stay apart here: an absent result means no script is set and the
// real dialog should open, while a JSON null is a scripted cancel.
std::optional<Json> scripted_dialog_answer(bool multiple) {
  const char* file = std::getenv(kScriptedDialogsVariable);
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  std::stringstream rest;
  rest << in.rdbuf();
  in.close();
  // Writes back all but the first line, so the next dialog takes the next answer. With the lines
  // "a.pdf", "" and "b.pdf", three dialogs get a.pdf, a cancel and b.pdf. The reader is closed
  // before this truncates the same file.
  std::ofstream(file, std::ios::trunc) << rest.str();
  if (first.empty()) return Json(nullptr);
  return multiple ? Json::array({first}) : Json(first);
}
#endif

// Turns the selection into the answer for the page: null when no usable path remains, an array
// when multiple is set, otherwise the first path alone. The list model and each item taken from it
// arrive with a reference that must be released here.
Json chosen_files(GtkFileChooser* chooser, bool multiple) {
  GListModel* files = gtk_file_chooser_get_files(chooser);
  Json paths = Json::array();
  for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
    auto* file = G_FILE(g_list_model_get_item(files, i));
    // Null for a file without a local path, such as one on some remote mounts; it is left out, as
    // is a path for which openable_path answers an empty text.
    if (char* path = g_file_get_path(file)) {
      if (std::string openable = openable_path(path); !openable.empty()) paths.push_back(std::move(openable));
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  if (paths.empty()) return nullptr;
  return multiple ? paths : paths[0];
}

// Ends the life of one dialog. Any response other than accept answers null. The request and the
// dialog are released after the guard, so they are freed even when done throws.
void on_dialog_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* request = static_cast<DialogRequest*>(data);
  guard_callback("dialog response", [&] {
    Json answer = response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(dialog), request->multiple)
                                                  : Json(nullptr);
    request->done(std::move(answer));
  });
  delete request;
  g_object_unref(dialog);
}

// The window a drop target reports to.
struct DropWindow {
  PlatformHost* shell;
  std::string label;
};

Json drop_position(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// The event name also serves as the guard's label in the log. data is the DropWindow that
// attach_file_drops tied to the target.
void emit_drag(gpointer data, const char* event, const Json& payload) {
  guard_callback(event, [&] {
    auto* where = static_cast<DropWindow*>(data);
    where->shell->emit(where->label, event, payload);
  });
}

GdkDragAction on_drag_enter(GtkDropTarget*, double x, double y, gpointer data) {
  // The paths stay empty while the pointer is only hovering; on_drop is the one that reads the
  // files.
  emit_drag(data, "drag-enter", Json{{"paths", Json::array()}, {"position", drop_position(x, y)}});
  // The returned action tells the source that a copy would be accepted here; motion has to repeat
  // it for the drop to stay possible.
  return GDK_ACTION_COPY;
}

GdkDragAction on_drag_motion(GtkDropTarget*, double x, double y, gpointer data) {
  emit_drag(data, "drag-over", Json{{"paths", Json::array()}, {"position", drop_position(x, y)}});
  return GDK_ACTION_COPY;
}

void on_drag_leave(GtkDropTarget*, gpointer data) { emit_drag(data, "drag-leave", Json::object()); }

// The file list belongs to the value and is only borrowed, so just the path strings are freed. The
// drop is reported as handled and the event is sent even when no path was usable, so the page can
// end its drag state.
gboolean on_drop(GtkDropTarget*, const GValue* value, double x, double y, gpointer data) {
  Json paths = Json::array();
  if (G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
    for (GSList* item = static_cast<GSList*>(g_value_get_boxed(value)); item; item = item->next) {
      if (char* path = g_file_get_path(G_FILE(item->data))) {
        if (std::string openable = openable_path(path); !openable.empty()) paths.push_back(std::move(openable));
        g_free(path);
      }
    }
  }
  emit_drag(data, "drag-drop", Json{{"paths", paths}, {"position", drop_position(x, y)}});
  return TRUE;
}

Result<Unit, std::string> launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The message is copied before g_clear_error frees it.
    std::string message = error ? error->message : "no handler";
    g_clear_error(&error);
    return fail(message);
  }
  return Unit{};
}

}  // namespace

// Shared by the open and save dialogs. It returns as soon as the dialog is shown, and done
// receives the answer later from on_dialog_response; a scripted answer instead reaches done before
// this returns.
void DesktopShell::file_dialog(bool save, const std::string& window, const Json& options,
                               std::function<void(Json)> done) {
  expect_main_thread();
#if TAVRO_ALLOW_AUTOMATION
  if (automation_) {
    if (auto answer = scripted_dialog_answer(!save && options.value("multiple", false))) return done(std::move(*answer));
  }
#endif
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      options.value("title", std::string(save ? "Guardar" : "Abrir")).c_str(), window_of(window),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Guardar" : "_Abrir", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // Saving picks a single target, so "multiple" counts only when opening.
  bool multiple = !save && options.value("multiple", false);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  add_filters(chooser, options);
  std::string suggested = options.value("defaultPath", std::string());
  // "/home/a/report.pdf" opens the folder /home/a with report.pdf filled in; a bare "report.pdf"
  // sets the name alone. A suggested name applies only to saving, so opening ignores defaultPath.
  if (save && !suggested.empty()) {
    std::filesystem::path path(suggested);
    if (path.has_parent_path()) {
      GFile* folder = g_file_new_for_path(path.parent_path().c_str());
      gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
      g_object_unref(folder);
    }
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
  // From here on_dialog_response owns both the request and the dialog's reference. Nothing is
  // released in this function, because the dialog must survive until the user answers.
  auto* request = new DialogRequest{std::move(done), multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_dialog_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void DesktopShell::open_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) {
  file_dialog(false, window, options, std::move(done));
}

void DesktopShell::save_dialog(const std::string& window, const Json& options, std::function<void(Json)> done) {
  file_dialog(true, window, options, std::move(done));
}

Result<Unit, std::string> DesktopShell::open_external(const std::string& address) { return launch_uri(address); }

Result<Unit, std::string> DesktopShell::open_path(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  auto result = launch_uri(uri);
  g_free(uri);
  g_object_unref(file);
  return result;
}

// Success means only that the print dialog was run; the user's choice in it, including a cancel,
// is not reported.
Result<Unit, std::string> DesktopShell::print_window(const std::string& window) {
  expect_main_thread();
  auto found = windows_.find(window);
  if (found == windows_.end()) return fail("no such window: " + window);
  WebKitPrintOperation* operation = webkit_print_operation_new(found->second.view);
  webkit_print_operation_run_dialog(operation, found->second.window);
  g_object_unref(operation);
  return Unit{};
}

void DesktopShell::restart() {
  // Quitting touches the GTK application, so the whole step is handed to the main thread.
  post_to_main([this] {
    expect_main_thread();
    std::error_code error;
    // The link names the binary of the running process, so the new one does not depend on the
    // search path or the working directory.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      std::string text = program.string();
      // The argument list holds the program alone, ended by null as GLib requires; the arguments
      // of this run are not passed on. text must live until the spawn call returns.
      char* argv[] = {text.data(), nullptr};
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    g_application_quit(G_APPLICATION(application_));
  });
}

Result<WaitForInstaller, std::string> DesktopShell::run_installer(const std::string& file, const std::string& mode) {
  return run_installer_process(file, mode);
}

// Makes the whole window a target for dropped files and reports the drag to the page under the
// window's label.
void DesktopShell::attach_file_drops(const std::string& label, GtkWindow* window) {
  expect_main_thread();
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  // In the capture phase the window sees the drag before its children, so the web view does not
  // take the files first.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  auto* where = new DropWindow{this, label};
  // The target owns the DropWindow and deletes it when it is finalized. The four handlers below
  // share that pointer, so it lasts as long as they can run.
  g_object_set_data_full(G_OBJECT(target), "tavro-drop", where, [](gpointer data) { delete static_cast<DropWindow*>(data); });
  g_signal_connect(target, "enter", G_CALLBACK(on_drag_enter), where);
  g_signal_connect(target, "motion", G_CALLBACK(on_drag_motion), where);
  g_signal_connect(target, "leave", G_CALLBACK(on_drag_leave), where);
  g_signal_connect(target, "drop", G_CALLBACK(on_drop), where);
  // The widget takes over the target's reference, so it is not released here.
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(target));
}

}  // namespace tavro::shell
