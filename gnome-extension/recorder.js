// The recorder's side inside GNOME Shell: one D-Bus object for one client program, the watch on
// the input, the grabs at each press, and the frame that follows the pointer.
//
// The shell's libraries come in through the constructors, so this one file serves GNOME 43-44
// (loaded as a legacy import) and GNOME 45 and later (built into an ES module by appending an
// export line), and the tests run the service without a shell.

var BUS_NAME = 'org.torebina.ShellRecorder';
var OBJECT_PATH = '/org/torebina/ShellRecorder';
var INTERFACE = 'org.torebina.ShellRecorder';

const VERSION = 1;
const TARGETS = ['rect', 'window', 'desktop', 'none'];
// No screen is this large; anything beyond is a bad request, not a big one.
const LIMIT = 32768;
// Pictures up to this many pixels (the box and strip around a press) are waited for at the
// press, for at most this long.
const SMALL_PICTURE = 512 * 512;
const SMALL_PICTURE_WAIT_US = 20000;

function isRect(rect, smallest) {
    const [x, y, width, height] = rect;
    return Math.abs(x) <= LIMIT && Math.abs(y) <= LIMIT && width >= smallest &&
        height >= smallest && width <= LIMIT && height <= LIMIT;
}

function unite(a, b) {
    if (a[2] <= 0 || a[3] <= 0)
        return b;
    if (b[2] <= 0 || b[3] <= 0)
        return a;
    const x = Math.min(a[0], b[0]);
    const y = Math.min(a[1], b[1]);
    return [x, y, Math.max(a[0] + a[2], b[0] + b[2]) - x, Math.max(a[1] + a[3], b[1] + b[3]) - y];
}

function intersect(a, b) {
    const x = Math.max(a[0], b[0]);
    const y = Math.max(a[1], b[1]);
    const width = Math.min(a[0] + a[2], b[0] + b[2]) - x;
    const height = Math.min(a[1] + a[3], b[1] + b[3]) - y;
    return width > 0 && height > 0 ? [x, y, width, height] : null;
}

function around([x, y], [dx, dy, width, height]) {
    return [x + dx, y + dy, width, height];
}

// The D-Bus service. desktop is a ShellDesktop, or a stand-in in the tests.
var Recorder = class Recorder {
    constructor({Gio, GLib}, desktop, interfaceXml, connection) {
        this._Gio = Gio;
        this._GLib = GLib;
        this._desktop = desktop;
        this._xml = interfaceXml;
        this._connection = connection;
        this._client = null;
        this._clientWatch = 0;
        this._watching = {presses: false, keys: false, target: 'none', box: [0, 0, 0, 0],
            strip: [0, 0, 0, 0]};
        this._frameShown = false;
        // Reports whose picture is still being made, oldest first: they leave in this order
        // whatever order their grabs finish in.
        this._pending = [];
        this._nameId = 0;
        this._object = null;
    }

    enable() {
        this._object = this._Gio.DBusExportedObject.wrapJSObject(this._xml, this);
        this._object.export(this._connection, OBJECT_PATH);
        this._nameId = this._Gio.bus_own_name_on_connection(this._connection, BUS_NAME,
            this._Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        this._release();
        if (this._nameId)
            this._Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        this._object?.unexport();
        this._object = null;
    }

    // Only the registered program may drive the recorder: anyone else could otherwise read the
    // screen through it, which Wayland keeps from every ordinary client.
    _fromClient(invocation) {
        if (this._client !== null && invocation.get_sender() === this._client)
            return true;
        invocation.return_dbus_error(`${INTERFACE}.Error.NotClient`,
            'Only the registered client may call this');
        return false;
    }

    _refuse(invocation, message) {
        invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', message);
    }

    RegisterAsync(_parameters, invocation) {
        const sender = invocation.get_sender();
        if (this._client !== null && this._client !== sender) {
            invocation.return_dbus_error(`${INTERFACE}.Error.Busy`,
                'Another program is registered');
            return;
        }
        if (this._client === null) {
            this._client = sender;
            // A program that ends or crashes leaves the bus: its session ends with it.
            this._clientWatch = this._Gio.bus_watch_name_on_connection(this._connection, sender,
                this._Gio.BusNameWatcherFlags.NONE, null, () => this._release());
        }
        const [display, xauthority] = this._desktop.display();
        invocation.return_value(new this._GLib.Variant('(uss)', [VERSION, display, xauthority]));
    }

    UnregisterAsync(_parameters, invocation) {
        if (!this._fromClient(invocation))
            return;
        this._release();
        invocation.return_value(null);
    }

    WatchAsync([presses, keys, target, box, strip], invocation) {
        if (!this._fromClient(invocation))
            return;
        if (!TARGETS.includes(target) || !isRect(box, 0) || !isRect(strip, 0)) {
            this._refuse(invocation, 'Unknown target or rectangle out of range');
            return;
        }
        this._watching = {presses, keys, target, box, strip};
        this._updateInputWatch();
        invocation.return_value(null);
    }

    ShowFrameAsync([rect, ring, colour], invocation) {
        if (!this._fromClient(invocation))
            return;
        // The colour goes into a style sheet: only a plain colour may get there.
        if (!isRect(rect, 1) || ring < 1 || 2 * ring > Math.min(rect[2], rect[3]) ||
            !/^#[0-9a-fA-F]{6}$/.test(colour)) {
            this._refuse(invocation, 'Bad frame');
            return;
        }
        this._desktop.showFrame(rect, ring, colour);
        this._frameShown = true;
        this._updateInputWatch();
        invocation.return_value(null);
    }

    HideFrameAsync(_parameters, invocation) {
        if (!this._fromClient(invocation))
            return;
        this._hideFrame();
        invocation.return_value(null);
    }

    GetPointerAsync(_parameters, invocation) {
        if (!this._fromClient(invocation))
            return;
        invocation.return_value(new this._GLib.Variant('(ii)', this._desktop.pointer()));
    }

    WindowAtAsync([x, y], invocation) {
        if (!this._fromClient(invocation))
            return;
        const window = this._desktop.windowAt(x, y);
        const none = [0, 0, 0, 0];
        invocation.return_value(new this._GLib.Variant('(bt(iiii)(iiii)ubb)', window
            ? [true, window.id, window.frame, window.buffer, Math.max(0, window.pid),
                window.wayland, window.popup]
            : [false, 0, none, none, 0, false, false]));
    }

    GrabAsync([area], invocation) {
        if (!this._fromClient(invocation))
            return;
        if (!isRect(area, 1)) {
            this._refuse(invocation, 'Area out of range');
            return;
        }
        this._grab(intersect(area, this._desktop.screen()), picture => {
            const {fds, grabbed, stride} = this._pictureFile(picture);
            invocation.return_value_with_unix_fd_list(
                new this._GLib.Variant('(h(iiii)u)', [0, grabbed, stride]), fds);
            this._closeOnceSent(fds);
        });
    }

    _release() {
        if (this._clientWatch)
            this._Gio.bus_unwatch_name(this._clientWatch);
        this._clientWatch = 0;
        this._client = null;
        this._watching = {presses: false, keys: false, target: 'none', box: [0, 0, 0, 0],
            strip: [0, 0, 0, 0]};
        this._pending = [];
        this._hideFrame();
    }

    _hideFrame() {
        if (this._frameShown)
            this._desktop.hideFrame();
        this._frameShown = false;
        this._updateInputWatch();
    }

    // Armed only while someone listens: an idle program costs the shell nothing.
    _updateInputWatch() {
        const {presses, keys} = this._watching;
        if (this._client !== null && (presses || keys || this._frameShown))
            this._desktop.watchInput(event => this._onInput(event));
        else
            this._desktop.unwatchInput();
    }

    _onInput(event) {
        if (event.kind === 'motion') {
            if (this._frameShown)
                this._desktop.moveFrame(event.x, event.y);
        } else if ((event.kind === 'press' && this._watching.presses) ||
                   (event.kind === 'key' && this._watching.keys)) {
            this._report(event);
        }
    }

    // Called while the event is on its way to the application: the grab starts now, so the
    // picture shows the screen as it was when the user pressed.
    _report(event) {
        const entry = {event, picture: null, done: false};
        this._pending.push(entry);
        this._grab(this._areaFor(event), picture => {
            entry.picture = picture;
            entry.done = true;
            while (this._pending.length > 0 && this._pending[0].done)
                this._emit(this._pending.shift());
        });
    }

    _areaFor(event) {
        const {target, box, strip} = this._watching;
        const pointer = [event.x, event.y];
        const screen = this._desktop.screen();
        let area = null;
        if (target === 'desktop') {
            area = screen;
        } else if (target === 'rect' || target === 'window') {
            area = unite(around(pointer, box), around(pointer, strip));
            const window = target === 'window' ? this._desktop.windowAt(event.x, event.y) : null;
            if (window)
                area = unite(area, window.frame);
        }
        return area ? intersect(area, screen) : null;
    }

    _grab(area, done) {
        if (!area) {
            done(null);
            return;
        }
        try {
            this._desktop.grab(area, done);
        } catch (e) {
            console.error(`Torebina: grab failed: ${e}`);
            done(null);
        }
    }

    _emit({event, picture}) {
        if (this._client === null)
            return;
        const {fds, grabbed, stride} = this._pictureFile(picture);
        const screen = this._desktop.screen();
        const press = event.kind === 'press';
        const body = press
            ? new this._GLib.Variant('(iiuu(iiii)h(iiii)u)',
                [event.x, event.y, event.button, event.time, screen, 0, grabbed, stride])
            : new this._GLib.Variant('(siiu(iiii)h(iiii)u)',
                [event.key, event.x, event.y, event.time, screen, 0, grabbed, stride]);
        const message = this._Gio.DBusMessage.new_signal(OBJECT_PATH, INTERFACE,
            press ? 'Pressed' : 'KeyPressed');
        // Unicast: the pictures are for the client alone.
        message.set_destination(this._client);
        message.set_body(body);
        message.set_unix_fd_list(fds);
        try {
            this._connection.send_message(message, this._Gio.DBusSendMessageFlags.NONE);
        } catch (e) {
            console.error(`Torebina: report not sent: ${e}`);
        }
        this._closeOnceSent(fds);
    }

    // The pixels go into an unlinked file on the runtime folder (a tmpfs, private to the
    // user): the descriptor travels with the message and the program reads the pixels
    // straight, with no image format on the way. A failed grab sends an empty file.
    _pictureFile(picture) {
        const Gio = this._Gio;
        const GLib = this._GLib;
        const fds = new Gio.UnixFDList();
        const file = Gio.File.new_for_path(GLib.build_filenamev([GLib.get_user_runtime_dir(),
            `torebina-${GLib.random_int()}-${GLib.get_monotonic_time()}`]));
        const output = file.create(Gio.FileCreateFlags.PRIVATE, null);
        try {
            if (picture) {
                output.splice(Gio.MemoryInputStream.new_from_bytes(picture.bytes),
                    Gio.OutputStreamSpliceFlags.CLOSE_SOURCE, null);
            }
            output.close(null);
            // The program gets a descriptor that only reads.
            const input = file.read(null);
            fds.append(input.get_fd());
            input.close(null);
        } finally {
            file.delete(null);
        }
        return picture
            ? {fds, grabbed: picture.area, stride: picture.stride}
            : {fds, grabbed: [0, 0, 0, 0], stride: 0};
    }

    // The file lives while any descriptor of it is open; ours closes once the message is on
    // the wire, the program's once it has read the pixels.
    _closeOnceSent(fds) {
        this._connection.flush(null, () => {
            for (const fd of fds.steal_fds())
                this._GLib.close(fd);
        });
    }
};

// What the recorder needs of the running shell, over Mutter's and the shell's own libraries.
var ShellDesktop = class ShellDesktop {
    constructor({Clutter, GLib, Gio, Meta, Shell, St, Main, makeRect}) {
        this._Clutter = Clutter;
        this._GLib = GLib;
        this._Gio = Gio;
        this._Meta = Meta;
        this._Shell = Shell;
        this._St = St;
        this._Main = Main;
        this._makeRect = makeRect;
        this._handler = null;
        this._watchId = 0;
        this._frame = null;
        this._frameRect = [0, 0, 0, 0];
    }

    destroy() {
        this.unwatchInput();
        this.hideFrame();
    }

    // Mutter names its Xwayland in its own environment; a client needs both to connect.
    display() {
        return [this._GLib.getenv('DISPLAY') ?? '', this._GLib.getenv('XAUTHORITY') ?? ''];
    }

    screen() {
        const [width, height] = global.display.get_size();
        return [0, 0, width, height];
    }

    pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }

    // Mutter runs its own event filter before any of the shell's and hands an event meant for a
    // client straight to Wayland, so neither the stage's captured-event nor a Clutter event
    // filter sees a press on an application. The core idle monitor's "user active" watch does:
    // Mutter fires it synchronously for every input event before routing it, and it only
    // watches. It fires once, so it is armed again first thing.
    watchInput(handler) {
        this._handler = handler;
        if (this._watchId)
            return;
        const monitor = global.backend.get_core_idle_monitor();
        const arm = () => {
            this._watchId = monitor.add_user_active_watch(() => {
                arm();
                const event = this._Clutter.get_current_event();
                if (event && this._handler)
                    this._dispatch(event);
            });
        };
        arm();
    }

    unwatchInput() {
        this._handler = null;
        if (this._watchId)
            global.backend.get_core_idle_monitor().remove_watch(this._watchId);
        this._watchId = 0;
    }

    _dispatch(event) {
        const {EventType, EventFlags} = this._Clutter;
        const type = event.type();
        if (type === EventType.BUTTON_PRESS) {
            const [x, y] = event.get_coords();
            this._handler({kind: 'press', x: Math.floor(x), y: Math.floor(y),
                button: event.get_button(), time: event.get_time()});
        } else if (type === EventType.KEY_PRESS) {
            // Only F8 leaves the shell: the recorder is no key logger. A held key's repeats
            // are one press.
            if (event.get_key_symbol() !== this._Clutter.KEY_F8 ||
                (event.get_flags() & EventFlags.FLAG_REPEATED))
                return;
            const [x, y] = global.get_pointer();
            this._handler({kind: 'key', key: 'F8', x, y, time: event.get_time()});
        } else if (type === EventType.MOTION) {
            const [x, y] = event.get_coords();
            this._handler({kind: 'motion', x: Math.floor(x), y: Math.floor(y)});
        }
    }

    // The topmost window whose frame holds the point. A native Wayland client's buffer holds
    // its client-side shadow, where presses pass through to the window beneath, so the frame
    // decides, not the buffer.
    windowAt(x, y) {
        const workspace = global.workspace_manager.get_active_workspace();
        const actors = global.get_window_actors();
        for (let i = actors.length - 1; i >= 0; i--) {
            const window = actors[i].get_meta_window();
            if (!window || !actors[i].visible || window.minimized ||
                !window.showing_on_its_workspace() || !window.located_on_workspace(workspace))
                continue;
            const frame = window.get_frame_rect();
            if (x < frame.x || y < frame.y || x >= frame.x + frame.width ||
                y >= frame.y + frame.height)
                continue;
            const buffer = window.get_buffer_rect();
            return {
                id: window.get_id(),
                frame: [frame.x, frame.y, frame.width, frame.height],
                buffer: [buffer.x, buffer.y, buffer.width, buffer.height],
                pid: window.get_pid(),
                wayland: window.get_client_type() === this._Meta.WindowClientType.WAYLAND,
                popup: window.is_override_redirect(),
            };
        }
        return null;
    }

    // The stage is painted into a texture at once, with the frame hidden for that moment only
    // (it stays on the screen, which is not repainted in between). gjs reaches a texture's
    // pixels only through the GdkPixbuf that Shell.Screenshot makes of it, and that call also
    // writes a PNG: it goes into a memory stream that is dropped. The program gets the
    // pixbuf's own pixels.
    grab(area, done) {
        const rect = this._makeRect(area[0], area[1], area[2], area[3]);
        const hidden = this._frame?.visible;
        if (hidden)
            this._frame.hide();
        let content;
        try {
            content = global.stage.paint_to_content(rect, 1, this._Clutter.PaintFlag.NO_CURSORS);
        } finally {
            if (hidden)
                this._frame.show();
        }
        // Shell.Screenshot hands the pixels over on the main loop, after the press has gone on
        // to the application and behind whatever that makes the shell do (a window losing the
        // focus repaints). A small picture is ready in a moment, so its callback goes to a
        // context of its own that is run here, while the press is still on its way; a large
        // one, or one that takes too long, is finished by the shell's main loop.
        const GLib = this._GLib;
        const context = area[2] * area[3] <= SMALL_PICTURE ? new GLib.MainContext() : null;
        let finished = false;
        const sink = this._Gio.MemoryOutputStream.new_resizable();
        context?.push_thread_default();
        try {
            this._Shell.Screenshot.composite_to_stream(content.get_texture(), 0, 0, -1, -1, 1,
                null, 0, 0, 1, sink, (_source, result) => {
                    finished = true;
                    done(this._pixels(area, result));
                });
        } finally {
            context?.pop_thread_default();
        }
        if (!context)
            return;
        const deadline = GLib.get_monotonic_time() + SMALL_PICTURE_WAIT_US;
        while (!finished && GLib.get_monotonic_time() < deadline) {
            if (!context.iteration(false))
                GLib.usleep(200);
        }
        if (!finished) {
            GLib.timeout_add(GLib.PRIORITY_DEFAULT, 5, () => {
                context.iteration(false);
                return finished ? GLib.SOURCE_REMOVE : GLib.SOURCE_CONTINUE;
            });
        }
    }

    _pixels(area, result) {
        let pixbuf = null;
        try {
            pixbuf = this._Shell.Screenshot.composite_to_stream_finish(result);
        } catch (e) {
            console.error(`Torebina: grab failed: ${e}`);
        }
        if (!pixbuf || pixbuf.get_n_channels() !== 4 || pixbuf.get_bits_per_sample() !== 8)
            return null;
        return {
            bytes: pixbuf.read_pixel_bytes(),
            area: [area[0], area[1], pixbuf.get_width(), pixbuf.get_height()],
            stride: pixbuf.get_rowstride(),
        };
    }

    // A ring on the shell's own stage, above every window. Not reactive: every press goes
    // through to what lies beneath, and it never holds a grab of the input.
    showFrame(rect, ring, colour) {
        if (!this._frame) {
            this._frame = new this._St.Widget({reactive: false, can_focus: false});
            this._Shell.util_set_hidden_from_pick(this._frame, true);
            this._Main.uiGroup.add_child(this._frame);
        }
        this._Main.uiGroup.set_child_above_sibling(this._frame, null);
        this._frame.set_style(`border: ${ring}px solid ${colour};`);
        this._frame.set_size(rect[2], rect[3]);
        this._frameRect = rect;
        const [x, y] = this.pointer();
        this.moveFrame(x, y);
        this._frame.show();
    }

    moveFrame(x, y) {
        this._frame?.set_position(x + this._frameRect[0], y + this._frameRect[1]);
    }

    hideFrame() {
        this._frame?.destroy();
        this._frame = null;
    }
};
