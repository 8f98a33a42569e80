"""The slot table and the operations that the headers declare, read as
tools/bind-slots and tools/gen-interface-calls both need them."""
import pathlib
import re


def read_slot_table(path):
    """(number, name or None, kind, extra) per slot, in slot order."""
    slots = []
    for line in open(path):
        m = re.match(r"QZ_SLOT\((\d+), (\w+), (\w+), (\w+)\)", line)
        if m:
            slots.append((int(m[1]), m[2], m[3], m[4]))
            continue
        m = re.match(r"QZ_RESERVED\((\d+)\)", line)
        if m:
            slots.append((int(m[1]), None, "reserved", "0"))
    return slots


def slot_members(slots):
    """The interface member of every slot that is not reserved: the
    operation's name, and for the second slot of a name (a variadic
    twin) <name>_variadic."""
    members, seen = {}, set()
    for number, name, kind, _ in slots:
        if kind == "reserved":
            continue
        members[number] = name if name not in seen else f"{name}_variadic"
        seen.add(name)
    return members


def variadic_twin_operation(name):
    """The variadic operation whose twin a slot is: BIO_vprintf's is
    BIO_printf, ERR_add_error_vdata's ERR_add_error_data."""
    head, _, tail = name.rpartition("_")
    return f"{head}_{tail[1:]}"


def interface_parameters(kind, extra, parameters):
    """The parameters of a slot's interface call after the interface."""
    if kind == "widening":
        mask = int(extra, 0)
        return ["uint32_t" if (mask >> i) & 1 else p for i, p in enumerate(parameters)]
    if kind == "array_form":
        return parameters[:int(extra)] + ["const uintptr_t* words"]
    if kind == "variadic_twin":
        return parameters[:int(extra)] + ["..."]
    return parameters


def strip_to_declarations(text):
    """The header's text without comments, preprocessor lines, attributes
    and the C++ linkage block's braces, typed stacks spelled out."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    text = without_attributes(text)
    # A typed stack is its struct, so that members read the same in C and C++.
    text = re.sub(r"\bSTACK_OF\(\s*(\w+)\s*\)", r"struct stack_st_\1", text)
    return text.replace('extern "C" {', " ")


def without_attributes(text):
    """The text without its __attribute__((...)) groups, which change
    neither a declaration's name nor its type."""
    while (m := re.search(r"\b__attribute__\s*\(", text)):
        depth = 0
        for i in range(m.end() - 1, len(text)):
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            if depth == 0:
                break
        else:
            raise SystemExit("an __attribute__ without its closing parenthesis")
        text = text[:m.start()] + " " + text[i + 1:]
    return text


def top_level_statements(text):
    """Statements ending in ';' outside any bracket; statements that hold a
    brace block (type definitions) are passed over."""
    depth, start, braced = 0, 0, False
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
            braced = braced or c == "{"
        elif c in ")]}":
            depth = max(depth - 1, 0)
            if depth == 0 and c == "}" and not braced:
                start = i + 1  # the end of the linkage block
        elif c == ";" and depth == 0:
            if not braced:
                yield " ".join(text[start:i].split())
            start, braced = i + 1, False


def split_arguments(text):
    out, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == "," and depth == 0:
            out.append(text[start:i].strip())
            start = i + 1
    out.append(text[start:].strip())
    return [] if out == ["void"] or out == [""] else out


class Declaration:
    """An operation's declaration: what stands before its name, its
    parameters and what follows them (the rest of a declarator that
    returns a function pointer or a pointer to an array)."""

    def __init__(self, family, prefix, parameters, suffix):
        self.family, self.prefix, self.parameters, self.suffix = family, prefix, parameters, suffix

    def member(self, member, parameters):
        listed = ", ".join(["struct QuorzaIFace* Self"] + parameters)
        return f"{self.prefix} (*{member})({listed}){self.suffix};"


# The operation's name is the first identifier followed by a parameter
# list; a parenthesis followed by '*' opens a declarator instead, as in
# int (*EVP_MD_meth_get_init(const EVP_MD* md))(EVP_MD_CTX* ctx).
DECLARATION = re.compile(r"^(?:extern\s+)?(.*?)\b([A-Za-z_]\w*)\s*\((?!\s*\*)(.*)$")
# Statements that declare no operation: forward declarations of tags and
# the typed stacks' definitions (tools/gen-typed-stacks reads those).
NOT_AN_OPERATION = re.compile(r"^(?:(?:struct|union|enum) \w+|DEFINE_(?:SPECIAL_)?STACK_OF\([\w ,]*\))$")


def declarations_of(path, family):
    """name -> Declaration for every operation the header declares. A
    statement that is neither a declaration read here nor one of the known
    other kinds stops the build, so that no operation goes unbound
    unnoticed."""
    found = {}
    for statement in top_level_statements(strip_to_declarations(pathlib.Path(path).read_text())):
        if statement.startswith("typedef ") or NOT_AN_OPERATION.match(statement):
            continue
        m = DECLARATION.match(statement)
        if not m or not m[1].strip():
            raise SystemExit(f"{path}: cannot read the declaration \"{statement}\"")
        prefix, name, rest = m[1].strip(), m[2], m[3]
        depth = 1
        for i, c in enumerate(rest):
            depth += {"(": 1, ")": -1}.get(c, 0)
            if depth == 0:
                break
        else:
            raise SystemExit(f"{path}: cannot read the declaration of {name}")
        suffix = rest[i + 1:]
        if prefix.count("(") - prefix.count(")") != suffix.count(")") - suffix.count("("):
            raise SystemExit(f"{path}: cannot read the declaration of {name}")
        found[name] = Declaration(family, prefix, split_arguments(rest[:i]), suffix.strip())
    return found
