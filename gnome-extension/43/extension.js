// GNOME Shell 43 and 44: legacy imports. Everything but the wiring is in recorder.js.
const {Clutter, Gio, GLib, Meta, Shell, St} = imports.gi;
const {cairo} = imports.gi;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {Recorder, ShellDesktop} = Me.imports.recorder;

class Extension {
    enable() {
        const xml = new TextDecoder().decode(
            Me.dir.get_child('org.torebina.ShellRecorder.xml').load_contents(null)[1]);
        // A cairo.RectangleInt made with fields in its constructor comes out empty in gjs, and
        // painting an empty rectangle aborts the shell: the fields are set one by one.
        const makeRect = (x, y, width, height) => {
            const rect = new cairo.RectangleInt();
            rect.x = x;
            rect.y = y;
            rect.width = width;
            rect.height = height;
            return rect;
        };
        this._desktop = new ShellDesktop({Clutter, GLib, Gio, Meta, Shell, St, Main, makeRect});
        this._recorder = new Recorder({Gio, GLib}, this._desktop, xml, Gio.DBus.session);
        this._recorder.enable();
    }

    disable() {
        this._recorder.disable();
        this._desktop.destroy();
        this._recorder = null;
        this._desktop = null;
    }
}

function init() {
    return new Extension();
}
