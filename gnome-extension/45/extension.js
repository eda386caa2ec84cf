// GNOME Shell 45 and later: ES modules. Everything but the wiring is in recorder.js.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Mtk from 'gi://Mtk';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {Recorder, ShellDesktop} from './recorder.js';

export default class TorebinaExtension extends Extension {
    enable() {
        const xml = new TextDecoder().decode(
            this.dir.get_child('org.torebina.ShellRecorder.xml').load_contents(null)[1]);
        // Mutter 45 paints rectangles given as Mtk.Rectangle, no longer cairo's.
        const makeRect = (x, y, width, height) => {
            const rect = new Mtk.Rectangle();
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
