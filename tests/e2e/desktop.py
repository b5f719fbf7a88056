#!/usr/bin/python3
"""What a Linux desktop gives a test of the real window under a private X server.

    desktop.py drag URI_LIST_FILE X Y   a small window at X, Y that, pressed and dragged,
                                        offers the files as a GTK file manager does; ends
                                        when the drag has ended
    desktop.py shot PNG                 the whole screen into PNG

The drag offers text/uri-list (the bytes of the list file as they are: names in any code,
percent-escaped) and the same list as plain text, over the real XDND protocol.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def drag(list_file, x, y):
    uri_list = open(list_file, "rb").read()
    window = Gtk.Window(title="drag-source")
    window.set_decorated(False)
    window.move(x, y)
    box = Gtk.EventBox()
    box.set_size_request(60, 60)
    window.add(box)
    targets = [
        Gtk.TargetEntry.new("text/uri-list", 0, 0),
        Gtk.TargetEntry.new("text/plain;charset=utf-8", 0, 1),
        Gtk.TargetEntry.new("UTF8_STRING", 0, 2),
        Gtk.TargetEntry.new("text/plain", 0, 3),
    ]
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)

    def on_get(widget, context, selection, info, time):
        selection.set(selection.get_target(), 8, uri_list)

    def on_end(widget, context):
        print("drag ended", flush=True)
        Gtk.main_quit()

    box.connect("drag-data-get", on_get)
    box.connect("drag-end", on_end)
    window.show_all()
    print("ready", flush=True)
    Gtk.main()


def shot(png):
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    pixbuf.savev(png, "png", [], [])


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "drag":
        drag(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == "shot":
        shot(sys.argv[2])
    else:
        sys.exit(__doc__)
