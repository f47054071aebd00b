#!/usr/bin/python3
"""A stand-in for the login manager (logind) on the bus at $DBUS_SYSTEM_BUS_ADDRESS.

It answers Inhibit with a descriptor of its own and prints one line when a lock is taken
("taken <what>|<who>|<why>|<mode>") and one when its holder gives it back ("released"). A line
"shutdown" on its standard input makes it announce a shutdown (PrepareForShutdown(true)), "sleep"
and "wake" a suspend and the wake-up after it (PrepareForSleep(true), then (false)).
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"


def say(line):
    print(line, flush=True)


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        ours, theirs = os.pipe()
        say("taken %s|%s|%s|%s" % (what, who, why, mode))

        def closed(fd, _condition):
            os.close(fd)
            say("released")
            return False

        GLib.io_add_watch(ours, GLib.IO_HUP | GLib.IO_ERR, closed)
        handed = dbus.types.UnixFd(theirs)
        os.close(theirs)
        return handed

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForShutdown(self, start):
        pass

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    manager = Manager(bus)

    def command(source, _condition):
        line = source.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word == "shutdown":
            manager.PrepareForShutdown(True)
        elif word in ("sleep", "wake"):
            manager.PrepareForSleep(word == "sleep")
        say("announced " + word)
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    say("ready")
    loop.run()
    del name


if __name__ == "__main__":
    main()
