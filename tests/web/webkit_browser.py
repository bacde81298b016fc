#!/usr/bin/python3
"""A one-window WebKitGTK browser for the web test, started by WebKitWebDriver (the driver
gives it WEBKIT_INSPECTOR_SERVER). Unlike the stock one it keeps its storage in a folder of
its own, so IndexedDB outlives a restart, and its window takes any size:
    webkit_browser.py DATA_DIR WIDTH HEIGHT
Sizes are in CSS pixels; GDK_SCALE=2 in its environment gives a pixel ratio of 2."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402


def main():
    data, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    manager = WebKit2.WebsiteDataManager(base_data_directory=data + "/data", base_cache_directory=data + "/cache")
    context = WebKit2.WebContext.new_with_website_data_manager(manager)
    context.set_automation_allowed(True)
    windows = []

    def new_view(_session):
        settings = WebKit2.Settings(enable_webgl=True, enable_developer_extras=False,
                                    hardware_acceleration_policy=WebKit2.HardwareAccelerationPolicy.ALWAYS)
        view = WebKit2.WebView(web_context=context, settings=settings, is_controlled_by_automation=True)
        window = Gtk.Window()
        window.set_default_size(width, height)
        window.set_resizable(True)
        window.add(view)
        window.connect("destroy", lambda _w: windows.remove(window) if window in windows else None)
        view.connect("close", lambda _v: window.destroy())
        # The driver only says "page crash or hang": the test's log gets which it was.
        view.connect("web-process-terminated",
                     lambda _v, reason: print(f"webkit_browser: the web process ended ({reason.value_nick})",
                                              file=sys.stderr, flush=True))
        view.connect("notify::is-web-process-responsive",
                     lambda v, _p: print("webkit_browser: the web process is " +
                                         ("responsive again" if v.get_is_web_process_responsive() else "not responding"),
                                         file=sys.stderr, flush=True))
        window.show_all()
        windows.append(window)
        return view

    def started(_context, session):
        info = WebKit2.ApplicationInfo()
        info.set_name("hive-isles-webkit")
        info.set_version(1, 0, 0)
        session.set_application_info(info)
        session.connect("create-web-view", new_view)

    context.connect("automation-started", started)
    Gtk.main()


if __name__ == "__main__":
    main()
