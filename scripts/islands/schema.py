# What the game's sources declare: the registered component and data asset types and the
# designer fields of each, read from HIVE_REGISTER_* and the Reflect functions. Only what the
# loader will accept is written into the data, so the islands always load on the tree they
# were made from.
import os
import re

REGISTER = re.compile(r"HIVE_REGISTER_(COMPONENT|DATA_ASSET)\((\w+)\)")
FIELD = re.compile(r'\bv\("(\w+)"')
BASE_CALL = re.compile(r"\b(\w+)::Reflect\(v\)")
MEMBER_CALL = re.compile(r"\b(\w+)\.Reflect\(v\)")
CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\b[^;{]*\{")


class Known:
    def __init__(self):
        self.components = set()
        self.assets = set()
        self.fields = {}  # class name -> set of field names
        self.sprites = False  # the engine loads .png pictures as sprites
        self.field_types = {}  # (class name, field) -> declared C++ type, where found

    def registered(self, type_name):
        if type_name == "SpriteAsset":
            return self.sprites
        return type_name in self.components or type_name in self.assets

    def field_type(self, type_name, field):
        return self.field_types.get((type_name, field), "")

    def has_field(self, type_name, field):
        return field in self.fields.get(type_name, set())


def _body(text, start):
    """The text between the brace at or after start and its match."""
    open_at = text.index("{", start)
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
    return text[open_at + 1:]


def _read_sources(src):
    texts = {}
    for folder, _, names in os.walk(src):
        for n in sorted(names):
            if n.endswith((".h", ".cpp")):
                path = os.path.join(folder, n)
                with open(path, encoding="utf-8") as f:
                    texts[path] = f.read()
    return texts


def scan(src):
    texts = _read_sources(src)
    known = Known()
    bodies = {}  # class -> list of Reflect bodies
    member_types = {}  # (class, member) -> type
    bases = {}  # class -> its first public base

    for path, text in texts.items():
        if path.endswith(".cpp") and not path.endswith("sprite_asset.cpp") and "RegisterSpriteLoader(" in text:
            known.sprites = True
        for kind, name in REGISTER.findall(text):
            (known.components if kind == "COMPONENT" else known.assets).add(name)
        for m in re.finditer(r"\bvoid\s+(\w+)::Reflect\(FieldVisitor&\s*v\)\s*(?:const\s*)?\{", text):
            bodies.setdefault(m.group(1), []).append(_body(text, m.end() - 1))
        # Inline Reflect inside a class body: the class whose declaration comes last before it.
        classes = [(m.start(), m.group(1)) for m in CLASS.finditer(text)]
        for m in re.finditer(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+)", text):
            bases.setdefault(m.group(1), m.group(2))
        for m in re.finditer(r"\bvoid\s+Reflect\(FieldVisitor&\s*v\)\s*(?:override\s*)?\{", text):
            owner = None
            for pos, name in classes:
                if pos < m.start():
                    owner = name
            if owner:
                bodies.setdefault(owner, []).append(_body(text, m.end() - 1))
        for pos, name in classes:
            decl = _body(text, pos)
            for mm in re.finditer(r"^\s*([A-Z]\w*)\s+(\w+)\s*[{;=(]", decl, re.M):
                member_types[(name, mm.group(2))] = mm.group(1)
            for mm in re.finditer(r"^\s*((?:std::vector<)?(?:AssetRef|Ref)<[\w:]+>>?)\s+(_\w+)\s*[{;=]", decl, re.M):
                known.field_types[(name, mm.group(2))] = mm.group(1)

    def fields_of(cls, seen):
        if cls in seen:
            return set()
        seen.add(cls)
        out = set()
        if cls not in bodies and cls in bases:
            return fields_of(bases[cls], seen)
        for body in bodies.get(cls, []):
            out |= set(FIELD.findall(body))
            for base in BASE_CALL.findall(body):
                out |= fields_of(base, seen)
            for member in MEMBER_CALL.findall(body):
                t = member_types.get((cls, member))
                if t:
                    out |= fields_of(t, seen)
        return out

    for cls in known.components | known.assets:
        known.fields[cls] = fields_of(cls, set())
    return known
