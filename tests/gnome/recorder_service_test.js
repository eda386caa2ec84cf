// The extension's D-Bus service without a shell: recorder.js over a stand-in desktop, on a
// private session bus, driven by two clients, the registered one and a stranger.
//   dbus-run-session -- gjs -m recorder_service_test.js EXTENSION_FOLDER...
// Each folder is a built recorder@torebina (GNOME 43's legacy script, GNOME 45's ES module);
// every case runs against each. Exits 1 when a case fails.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

const NAME = 'org.torebina.ShellRecorder';
const PATH = '/org/torebina/ShellRecorder';
const IFACE = 'org.torebina.ShellRecorder';
const SCREEN = [0, 0, 1920, 1080];
const BOX = [-40, -15, 80, 30];
const STRIP = [-60, -20, 120, 40];

class FakeDesktop {
    constructor() {
        this.handler = null;
        this.frame = null;
        this.grabs = [];
        this.windows = [];
    }

    display() { return [':9', '/run/user/0/.mutter-Xwaylandauth.X1']; }
    screen() { return SCREEN; }
    pointer() { return [100, 200]; }
    watchInput(handler) { this.handler = handler; }
    unwatchInput() { this.handler = null; }
    windowAt(x, y) {
        return this.windows.find(({frame: [fx, fy, w, h]}) =>
            x >= fx && y >= fy && x < fx + w && y < fy + h) ?? null;
    }

    grab(area, done) { this.grabs.push({area, done}); }
    showFrame(rect, ring, colour) { this.frame = {rect, ring, colour, at: null}; }
    moveFrame(x, y) { this.frame.at = [x, y]; }
    hideFrame() { this.frame = null; }

    // Finishes a pending grab with pixels that all have the given value.
    finishGrab(index, value) {
        const {area, done} = this.grabs[index];
        const stride = area[2] * 4;
        done({bytes: new GLib.Bytes(new Uint8Array(stride * area[3]).fill(value)), area, stride});
    }
}

function connect() {
    return Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, null, null);
}

// Resolves with [reply values, fd list] or rejects with the D-Bus error's name.
function call(connection, method, parameters = null, fds = null) {
    return new Promise((resolve, reject) => {
        connection.call_with_unix_fd_list(NAME, PATH, IFACE, method, parameters, null,
            Gio.DBusCallFlags.NONE, 5000, fds, null, (source, result) => {
                try {
                    const [reply, list] = source.call_with_unix_fd_list_finish(result);
                    resolve([reply.deepUnpack(), list]);
                } catch (e) {
                    reject(new Error(Gio.DBusError.get_remote_error(e) ?? e.message));
                }
            });
    });
}

function rawCall(connection, method, parameters) {
    return new Promise((resolve, reject) => {
        connection.call(NAME, PATH, IFACE, method, parameters, null, Gio.DBusCallFlags.NONE,
            5000, null, (source, result) => {
                try {
                    resolve(source.call_finish(result));
                } catch (e) {
                    reject(new Error(Gio.DBusError.get_remote_error(e) ?? e.message));
                }
            });
    });
}

function wait(ms) {
    return new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
        resolve();
        return GLib.SOURCE_REMOVE;
    }));
}

async function waitFor(condition, what) {
    for (let i = 0; i < 200; i++) {
        if (condition())
            return;
        await wait(10);
    }
    throw new Error(`timed out waiting for ${what}`);
}

async function refused(promise, error) {
    try {
        await promise;
    } catch (e) {
        if (e.message !== error)
            throw new Error(`expected ${error}, got ${e.message}`);
        return;
    }
    throw new Error(`expected ${error}, got success`);
}

function same(actual, expected, what) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e)
        throw new Error(`${what}: expected ${e}, got ${a}`);
}

function check(condition, what) {
    if (!condition)
        throw new Error(what);
}

// Every signal a connection receives from the service. GDBus hands a signal's handler its
// arguments but not the descriptors that came with it, so the pixels of a report are read in the
// program's own tests; here the picture's place and size are checked, and Grab's pixels.
function listen(connection) {
    const received = [];
    connection.signal_subscribe(null, IFACE, null, PATH, null, Gio.DBusSignalFlags.NONE,
        (_connection, _sender, _path, _iface, member, parameters) =>
            received.push({member, body: parameters.deepUnpack()}));
    return received;
}

async function withService(recorderModule, body) {
    const desktop = new FakeDesktop();
    const xml = new TextDecoder().decode(
        recorderModule.folder.get_child('org.torebina.ShellRecorder.xml').load_contents(null)[1]);
    const serviceConnection = connect();
    const recorder = new recorderModule.Recorder({Gio, GLib}, desktop, xml, serviceConnection);
    recorder.enable();
    await waitFor(() => {
        const reply = serviceConnection.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'NameHasOwner', new GLib.Variant('(s)', [NAME]), null,
            Gio.DBusCallFlags.NONE, -1, null);
        return reply.deepUnpack()[0];
    }, 'the name');
    const client = connect();
    const stranger = connect();
    try {
        await body({desktop, client, stranger});
    } finally {
        for (const connection of [client, stranger]) {
            if (!connection.is_closed())
                connection.close_sync(null);
        }
        recorder.disable();
        serviceConnection.close_sync(null);
    }
}

const watchRect = new GLib.Variant('(bbs(iiii)(iiii))', [true, false, 'rect', BOX, STRIP]);

const cases = {
    async 'one client at a time; a stranger can neither register nor drive it'({client, stranger}) {
        const [[version, display, xauthority]] = await call(client, 'Register');
        same([version, display, xauthority], [1, ':9', '/run/user/0/.mutter-Xwaylandauth.X1'],
            'Register');
        await call(client, 'Register');
        await refused(call(stranger, 'Register'), `${IFACE}.Error.Busy`);
        const attempts = [
            ['Unregister', null],
            ['Watch', watchRect],
            ['ShowFrame', new GLib.Variant('((iiii)is)', [[-42, -17, 84, 34], 2, '#ff0000'])],
            ['HideFrame', null],
            ['GetPointer', null],
            ['WindowAt', new GLib.Variant('(ii)', [10, 10])],
            ['Grab', new GLib.Variant('((iiii))', [[0, 0, 10, 10]])],
        ];
        for (const [method, parameters] of attempts)
            await refused(call(stranger, method, parameters), `${IFACE}.Error.NotClient`);
    },

    async 'nothing answers before a client registers'({client}) {
        await refused(call(client, 'GetPointer'), `${IFACE}.Error.NotClient`);
    },

    async 'bad requests are refused and change nothing'({desktop, client}) {
        await call(client, 'Register');
        const invalid = 'org.freedesktop.DBus.Error.InvalidArgs';
        const bad = [
            ['Watch', new GLib.Variant('(bbs(iiii)(iiii))', [true, true, 'everything', BOX, STRIP])],
            ['Watch', new GLib.Variant('(bbs(iiii)(iiii))', [true, true, 'rect', [0, 0, -1, 5], STRIP])],
            ['Watch', new GLib.Variant('(bbs(iiii)(iiii))', [true, true, 'rect', BOX, [0, 0, 99999, 5]])],
            ['ShowFrame', new GLib.Variant('((iiii)is)',
                [[0, 0, 84, 34], 2, 'red; background-image: url("file:///etc/passwd")'])],
            ['ShowFrame', new GLib.Variant('((iiii)is)', [[0, 0, 84, 34], 0, '#ff0000'])],
            ['ShowFrame', new GLib.Variant('((iiii)is)', [[0, 0, 84, 34], 18, '#ff0000'])],
            ['Grab', new GLib.Variant('((iiii))', [[0, 0, 0, 0]])],
            ['Grab', new GLib.Variant('((iiii))', [[0, 0, 100000, 10]])],
        ];
        for (const [method, parameters] of bad)
            await refused(call(client, method, parameters), invalid);
        // A message that does not match the interface never reaches the service.
        await refused(rawCall(client, 'Watch', new GLib.Variant('(s)', ['rect'])), invalid);
        await refused(rawCall(client, 'Seize', null), 'org.freedesktop.DBus.Error.UnknownMethod');
        check(desktop.handler === null && desktop.frame === null, 'a bad request changed state');
    },

    async 'a press is reported to the client alone, with the pixels grabbed around it'({desktop, client, stranger}) {
        const mine = listen(client);
        const theirs = listen(stranger);
        await call(client, 'Register');
        await call(client, 'Watch', watchRect);
        check(desktop.handler !== null, 'the input is not watched');
        desktop.handler({kind: 'press', x: 500, y: 400, button: 3, time: 1234});
        same(desktop.grabs.map(g => g.area), [[440, 380, 120, 40]], 'grabbed area');
        desktop.finishGrab(0, 7);
        await waitFor(() => mine.length === 1, 'the report');
        const [x, y, button, time, screen, , area, stride] = mine[0].body;
        same([mine[0].member, x, y, button, time, screen, area, stride],
            ['Pressed', 500, 400, 3, 1234, SCREEN, [440, 380, 120, 40], 480], 'report');
        await wait(50);
        same(theirs.length, 0, 'signals seen by a stranger');
    },

    async 'reports keep the order of the presses whatever order the grabs finish in'({desktop, client}) {
        const mine = listen(client);
        await call(client, 'Register');
        await call(client, 'Watch', watchRect);
        for (const x of [100, 200, 300])
            desktop.handler({kind: 'press', x, y: 100, button: 1, time: x});
        desktop.finishGrab(2, 3);
        desktop.finishGrab(1, 2);
        await wait(50);
        same(mine.length, 0, 'reports before the first grab finished');
        desktop.finishGrab(0, 1);
        await waitFor(() => mine.length === 3, 'three reports');
        same(mine.map(r => r.body[0]), [100, 200, 300], 'order');
    },

    async 'F8 and presses are reported only while watched'({desktop, client}) {
        const mine = listen(client);
        await call(client, 'Register');
        await call(client, 'Watch', new GLib.Variant('(bbs(iiii)(iiii))',
            [false, true, 'rect', BOX, STRIP]));
        desktop.handler({kind: 'press', x: 10, y: 10, button: 1, time: 1});
        desktop.handler({kind: 'key', key: 'F8', x: 700, y: 300, time: 2});
        same(desktop.grabs.length, 1, 'grabs');
        desktop.finishGrab(0, 9);
        await waitFor(() => mine.length === 1, 'the report');
        same([mine[0].member, ...mine[0].body.slice(0, 4)], ['KeyPressed', 'F8', 700, 300, 2],
            'key report');
    },

    async 'the target decides what is grabbed, always within the screen'({desktop, client}) {
        await call(client, 'Register');
        desktop.windows = [{id: 5, frame: [300, 200, 640, 480], buffer: [280, 180, 680, 520],
            pid: 42, wayland: true, popup: false}];
        const areas = {};
        for (const target of ['rect', 'window', 'desktop']) {
            await call(client, 'Watch', new GLib.Variant('(bbs(iiii)(iiii))',
                [true, false, target, BOX, STRIP]));
            desktop.grabs = [];
            desktop.handler({kind: 'press', x: 310, y: 205, button: 1, time: 1});
            desktop.handler({kind: 'press', x: 5, y: 1075, button: 1, time: 2});
            areas[target] = desktop.grabs.map(g => g.area);
        }
        same(areas, {
            rect: [[250, 185, 120, 40], [0, 1055, 65, 25]],
            window: [[250, 185, 690, 495], [0, 1055, 65, 25]],
            desktop: [SCREEN, SCREEN],
        }, 'areas');
    },

    async 'a press without a picture still comes, with an empty one'({desktop, client}) {
        const mine = listen(client);
        await call(client, 'Register');
        await call(client, 'Watch', new GLib.Variant('(bbs(iiii)(iiii))',
            [true, false, 'none', BOX, STRIP]));
        desktop.handler({kind: 'press', x: 1, y: 2, button: 1, time: 3});
        same(desktop.grabs.length, 0, 'grabs for target none');
        await call(client, 'Watch', watchRect);
        desktop.handler({kind: 'press', x: 4, y: 5, button: 1, time: 6});
        desktop.grabs[0].done(null);
        await waitFor(() => mine.length === 2, 'two reports');
        for (const report of mine) {
            same([report.body[6], report.body[7]], [[0, 0, 0, 0], 0], 'empty picture');
        }
    },

    async 'the frame follows the pointer while shown'({desktop, client}) {
        await call(client, 'Register');
        await call(client, 'ShowFrame', new GLib.Variant('((iiii)is)',
            [[-42, -17, 84, 34], 2, '#0000ff']));
        same([desktop.frame.rect, desktop.frame.ring, desktop.frame.colour],
            [[-42, -17, 84, 34], 2, '#0000ff'], 'frame');
        desktop.handler({kind: 'motion', x: 30, y: 40});
        same(desktop.frame.at, [30, 40], 'frame position');
        await call(client, 'HideFrame');
        check(desktop.frame === null && desktop.handler === null, 'frame or watch left behind');
    },

    async 'a client that leaves the bus frees the recorder for the next'({desktop, client, stranger}) {
        await call(client, 'Register');
        await call(client, 'Watch', watchRect);
        await call(client, 'ShowFrame', new GLib.Variant('((iiii)is)',
            [[-42, -17, 84, 34], 2, '#ff0000']));
        client.close_sync(null);
        await waitFor(() => desktop.handler === null && desktop.frame === null, 'the release');
        await call(stranger, 'Register');
        await call(stranger, 'Unregister');
        await refused(call(stranger, 'GetPointer'), `${IFACE}.Error.NotClient`);
    },

    async 'pointer, windows and grabs on request'({desktop, client}) {
        await call(client, 'Register');
        same((await call(client, 'GetPointer'))[0], [100, 200], 'pointer');
        desktop.windows = [{id: 78, frame: [40, 60, 120, 90], buffer: [40, 60, 120, 90],
            pid: 4322, wayland: false, popup: true},
        {id: 77, frame: [10, 20, 300, 200], buffer: [0, 10, 320, 220], pid: 4321,
            wayland: false, popup: false}];
        same((await call(client, 'WindowAt', new GLib.Variant('(ii)', [50, 50])))[0],
            [true, 77, [10, 20, 300, 200], [0, 10, 320, 220], 4321, false, false], 'window');
        same((await call(client, 'WindowAt', new GLib.Variant('(ii)', [60, 100])))[0],
            [true, 78, [40, 60, 120, 90], [40, 60, 120, 90], 4322, false, true], 'popup');
        same((await call(client, 'WindowAt', new GLib.Variant('(ii)', [900, 900])))[0],
            [false, 0, [0, 0, 0, 0], [0, 0, 0, 0], 0, false, false], 'no window');
        const pending = call(client, 'Grab', new GLib.Variant('((iiii))', [[1900, 1070, 50, 50]]));
        await waitFor(() => desktop.grabs.length === 1, 'the grab');
        same(desktop.grabs[0].area, [1900, 1070, 20, 10], 'grab within the screen');
        desktop.finishGrab(0, 5);
        const [[handle, grabbed, stride], fds] = await pending;
        same([grabbed, stride], [[1900, 1070, 20, 10], 80], 'grab reply');
        const stream = new Gio.UnixInputStream({fd: fds.get(handle), close_fd: true});
        const pixels = stream.read_bytes(1 << 20, null).toArray();
        same(pixels.length, 800, 'grab size');
        check(pixels.every(v => v === 5), 'grab content');
    },
};

async function main(folders) {
    let failed = 0;
    for (const path of folders) {
        const folder = Gio.File.new_for_path(path);
        const flavour = folder.get_parent().get_basename();
        let module;
        if (flavour === '45') {
            module = await import(folder.get_child('recorder.js').get_uri());
        } else {
            imports.searchPath.unshift(folder.get_path());
            module = imports.recorder;
            imports.searchPath.shift();
        }
        module = {Recorder: module.Recorder, folder};
        for (const [name, test] of Object.entries(cases)) {
            try {
                await withService(module, test);
                print(`ok     ${flavour}: ${name}`);
            } catch (e) {
                failed++;
                print(`FAILED ${flavour}: ${name}: ${e.message}`);
            }
        }
    }
    return failed;
}

const loop = new GLib.MainLoop(null, false);
let status = 1;
main(ARGV).then(failed => {
    status = failed > 0 ? 1 : 0;
    loop.quit();
}, e => {
    print(`FAILED: ${e}`);
    loop.quit();
});
loop.run();
System.exit(status);
