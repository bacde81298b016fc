# Turns the built documents into the JSON files under data/: leaves out what the game's
# sources do not declare yet, formats every file the same way, and writes, compares or
# removes files only inside the folders the generator owns.
import json
import os


class Ref(str):
    """An object path to a component of a given type ("/Systems/Graph:IslandGraph")."""

    def __new__(cls, path, type_name):
        s = super().__new__(cls, "%s:%s" % (path, type_name))
        s.type_name = type_name
        return s


class AssetName(str):
    """The name of a data asset of a given type."""

    def __new__(cls, name, type_name):
        s = super().__new__(cls, name)
        s.type_name = type_name
        return s


class Choice:
    """A template that a field may take as an asset (a prefab's name) or as an object of the
    scene (a path), whichever the component declares."""

    def __init__(self, asset, path):
        self.asset = asset
        self.path = path


RESERVED_COMPONENT_KEYS = ("type", "enabled")
# An object that only makes sense with a given component type is left out until it exists
# (a curtain that only its animator opens).
REQUIRES = "requires"


def _keep_value(value, known):
    if isinstance(value, (Ref, AssetName)):
        return known.registered(value.type_name)
    return True


def _filter_value(value, known, where, dropped):
    if isinstance(value, list):
        out = []
        for v in value:
            if _keep_value(v, known):
                out.append(v)
            else:
                dropped.add("%s: %s" % (where, v.type_name))
        return out
    return value


def _filter_object(obj, known, where, dropped):
    out = {}
    for key, value in obj.items():
        if key == "components":
            comps = []
            for c in value:
                t = c["type"]
                if not known.registered(t):
                    dropped.add("component " + t)
                    continue
                kept = {}
                for fk, fv in c.items():
                    if fk in RESERVED_COMPONENT_KEYS:
                        kept[fk] = fv
                    elif not known.has_field(t, fk):
                        dropped.add("field %s.%s" % (t, fk))
                    elif isinstance(fv, Choice):
                        kept[fk] = fv.asset if known.field_type(t, fk).startswith("AssetRef") else fv.path
                    elif not _keep_value(fv, known):
                        dropped.add("field %s.%s (needs %s)" % (t, fk, fv.type_name))
                    else:
                        kept[fk] = _filter_value(fv, known, "%s.%s" % (t, fk), dropped)
                comps.append(kept)
            if comps:
                out[key] = comps
        elif key == "children":
            kept = []
            for ch in value:
                need = ch.get(REQUIRES)
                if need and not known.registered(need):
                    dropped.add("object %s (needs %s)" % (ch["name"], need))
                    continue
                kept.append(_filter_object(ch, known, where, dropped))
            out[key] = kept
        elif key == REQUIRES:
            continue
        else:
            out[key] = value
    return out


def filter_files(files, known):
    """files: {relative path: (kind, document)}. Returns ({path: document}, sorted notes)."""
    out = {}
    dropped = set()
    unmade = {}
    for path, (kind, doc) in files.items():
        if kind == "asset":
            t = doc["type"]
            if not known.registered(t):
                unmade[t] = unmade.get(t, 0) + 1
                continue
            kept = {}
            for k, v in doc.items():
                if k == "type":
                    kept[k] = v
                elif not known.has_field(t, k):
                    dropped.add("field %s.%s" % (t, k))
                else:
                    kept[k] = _filter_value(v, known, "%s.%s" % (t, k), dropped)
            out[path] = kept
        elif kind == "scene":
            out[path] = {"objects": [_filter_object(o, known, path, dropped) for o in doc["objects"]]}
        elif kind == "prefab":
            out[path] = _filter_object(doc, known, path, dropped)
        elif kind == "sprite":
            if known.sprites:
                out[path] = doc
            else:
                dropped.add("pictures (no .png loader yet)")
        else:
            out[path] = doc
    for t, n in unmade.items():
        dropped.add("data asset type %s (%d files)" % (t, n))
    return out, sorted(dropped)


# ---- formatting: one line for whatever fits, nested blocks for the rest

WIDTH = 118


def _num(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        if v == int(v) and abs(v) < 1e9:
            return str(int(v))
        return ("%.4f" % v).rstrip("0").rstrip(".")
    return json.dumps(v)


def _inline(v):
    if isinstance(v, dict):
        return "{ " + ", ".join("%s: %s" % (json.dumps(k), _inline(x)) for k, x in v.items()) + " }" if v else "{}"
    if isinstance(v, list):
        return "[" + ", ".join(_inline(x) for x in v) + "]"
    if isinstance(v, str):
        return json.dumps(str(v))
    return _num(v)


def _format(v, indent):
    one = _inline(v)
    if len(one) + indent <= WIDTH or not isinstance(v, (dict, list)) or not v:
        return one
    pad = " " * (indent + 2)
    if isinstance(v, list):
        # Short scalars run on as many lines as they need.
        if all(not isinstance(x, (dict, list)) for x in v):
            lines, line = [], []
            for x in v:
                piece = _inline(x)
                if line and len(pad) + len(", ".join(line + [piece])) + 1 > WIDTH:
                    lines.append(", ".join(line))
                    line = []
                line.append(piece)
            lines.append(", ".join(line))
            return "[\n" + ",\n".join(pad + l for l in lines) + "\n" + " " * indent + "]"
        return "[\n" + ",\n".join(pad + _format(x, indent + 2) for x in v) + "\n" + " " * indent + "]"
    parts = []
    for k, x in v.items():
        key = json.dumps(k) + ": "
        parts.append(pad + key + _format(x, indent + 2 + len(key) if not isinstance(x, (dict, list)) else indent + 2))
    return "{\n" + ",\n".join(parts) + "\n" + " " * indent + "}"


def dumps(doc):
    return _format(doc, 0) + "\n"


def _owned(data, folders):
    """Every .json file now under the generator's folders (relative paths)."""
    found = set()
    for folder in folders:
        root = os.path.join(data, folder)
        if os.path.isfile(root):
            found.add(folder)
            continue
        for dirpath, _, names in os.walk(root):
            for n in names:
                if n.endswith((".json", ".png")):
                    found.add(os.path.relpath(os.path.join(dirpath, n), data))
    return found


def _encode(doc):
    return doc if isinstance(doc, bytes) else dumps(doc).encode("utf-8")


def write(data, out, folders):
    for path, doc in sorted(out.items()):
        full = os.path.join(data, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        body = _encode(doc)
        old = None
        if os.path.exists(full):
            with open(full, "rb") as f:
                old = f.read()
        if old != body:
            with open(full, "wb") as f:
                f.write(body)
    for stale in sorted(_owned(data, folders) - set(out)):
        os.remove(os.path.join(data, stale))


def compare(data, out, folders):
    diff = []
    for path, doc in sorted(out.items()):
        full = os.path.join(data, path)
        if not os.path.exists(full):
            diff.append("missing: data/" + path)
            continue
        with open(full, "rb") as f:
            if f.read() != _encode(doc):
                diff.append("differs: data/" + path)
    for stale in sorted(_owned(data, folders) - set(out)):
        diff.append("not made by the script: data/" + stale)
    return diff
