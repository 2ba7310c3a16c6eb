"""A small screen-reader client for the accessibility tests, written with
Debian's pyatspi: run it with /usr/bin/python3 (the python3 first on PATH
may lack pyatspi). It finds the application named NUVA on the session's
accessibility bus and prints what it was asked for as one JSON value.

    atspi_client.py tree             the application, its frame, the
                                     document's text and every object below
    atspi_client.py click NAME ROLE  does the "click" action of the first
                                     object with that name and role
    atspi_client.py listen           prints the focus, load, text, name and
                                     window events of NUVA as JSON lines, after a
                                     line "ready", until killed

It fails (exit 2, a message on stderr) when NUVA is not on the bus.
"""
import json
import sys

import pyatspi


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "NUVA":
            return app
    sys.stderr.write("no application named NUVA on the accessibility bus\n")
    sys.exit(2)


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def describe(obj):
    states = obj.getState()
    entry = {
        "name": obj.name,
        "role": obj.getRoleName(),
        "description": obj.description,
        "text": text_of(obj),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "showing": states.contains(pyatspi.STATE_SHOWING),
    }
    try:
        component = obj.queryComponent()
        entry["window_extents"] = list(component.getExtents(pyatspi.WINDOW_COORDS))
        entry["screen_extents"] = list(component.getExtents(pyatspi.DESKTOP_COORDS))
    except NotImplementedError:
        pass
    try:
        action = obj.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        entry["actions"] = []
    entry["children"] = [describe(child) for child in obj]
    return entry


def find(obj, name, role):
    for child in obj:
        if child.name == name and child.getRoleName() == role:
            return child
        found = find(child, name, role)
        if found is not None:
            return found
    return None


def listen():
    def report(event):
        try:
            source = event.source
            if source.getApplication().name != "NUVA":
                return
            print(json.dumps({"type": event.type, "name": source.name,
                              "role": source.getRoleName(), "detail1": event.detail1}),
                  flush=True)
        except Exception:  # an object gone by the time the event is read
            pass
    pyatspi.Registry.registerEventListener(
        report, "object:state-changed:focused", "object:state-changed:showing", "document:load-complete",
        "object:text-changed", "object:property-change:accessible-name", "window:activate",
        "window:deactivate")
    print("ready", flush=True)
    pyatspi.Registry.start()


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "tree"
    if command == "listen":
        application()
        listen()
        return
    app = application()
    if command == "tree":
        print(json.dumps(describe(app)))
    elif command == "click":
        target = find(app, sys.argv[2], sys.argv[3])
        if target is None:
            sys.stderr.write("no %s named %r\n" % (sys.argv[3], sys.argv[2]))
            sys.exit(3)
        print(json.dumps(target.queryAction().doAction(0)))
    else:
        sys.stderr.write("unknown command %r\n" % command)
        sys.exit(1)


if __name__ == "__main__":
    main()
