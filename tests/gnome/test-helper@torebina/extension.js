// For the private test session only. The shell starts in the overview, which would lie over
// every window; unsafe mode lets the tests ask the shell where windows are (Eval) and take
// screenshots of their own (org.gnome.Shell.Screenshot), both refused to ordinary clients.
// The name it owns says that the session is ready for the tests.
const {Gio} = imports.gi;
const Main = imports.ui.main;

let nameId = 0;
let startupId = 0;

function ready() {
    Main.overview.hide();
    nameId = Gio.bus_own_name(Gio.BusType.SESSION, 'org.torebina.TestSession',
        Gio.BusNameOwnerFlags.NONE, null, null, null);
}

function init() {}

function enable() {
    global.context.unsafe_mode = true;
    if (Main.layoutManager._startingUp)
        startupId = Main.layoutManager.connect('startup-complete', ready);
    else
        ready();
}

function disable() {
    if (startupId)
        Main.layoutManager.disconnect(startupId);
    if (nameId)
        Gio.bus_unown_name(nameId);
    startupId = nameId = 0;
}
