// asn1crypto (Debian's python3 package) as the independent reader of IP
// address blocks and AS identifiers: its core types describe the records
// (it has no module of its own for them), and the decoded value comes back
// as text: "IPv4 10.0.0.0/8,10.1.0.0-10.1.0.254; IPv6/1 inherit" (the SAFI
// after "/") and "asnum 135,3000-3999; rdi inherit".
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/python_peer.h"

namespace qz_test {

inline constexpr const char* rfc3779_reader = R"PY(
import ipaddress
from asn1crypto import core

class IPAddressRange(core.Sequence):
    _fields = [('min', core.BitString), ('max', core.BitString)]
class IPAddressOrRange(core.Choice):
    _alternatives = [('addressPrefix', core.BitString), ('addressRange', IPAddressRange)]
class IPAddressOrRanges(core.SequenceOf):
    _child_spec = IPAddressOrRange
class IPAddressChoice(core.Choice):
    _alternatives = [('inherit', core.Null), ('addressesOrRanges', IPAddressOrRanges)]
class IPAddressFamily(core.Sequence):
    _fields = [('addressFamily', core.OctetString), ('ipAddressChoice', IPAddressChoice)]
class IPAddrBlocks(core.SequenceOf):
    _child_spec = IPAddressFamily
class ASRange(core.Sequence):
    _fields = [('min', core.Integer), ('max', core.Integer)]
class ASIdOrRange(core.Choice):
    _alternatives = [('id', core.Integer), ('range', ASRange)]
class ASIdOrRanges(core.SequenceOf):
    _child_spec = ASIdOrRange
class ASIdentifierChoice(core.Choice):
    _alternatives = [('inherit', core.Null), ('asIdsOrRanges', ASIdOrRanges)]
class ASIdentifiers(core.Sequence):
    _fields = [('asnum', ASIdentifierChoice, {'explicit': 0, 'optional': True}),
               ('rdi', ASIdentifierChoice, {'explicit': 1, 'optional': True})]

def address(bits, fill, afi):
    width = 32 if afi == 1 else 128
    n = int(''.join(str(b) for b in bits) + fill * (width - len(bits)), 2)
    return str(ipaddress.IPv4Address(n) if afi == 1 else ipaddress.IPv6Address(n))

def addr_text(der):
    out = []
    for fam in IPAddrBlocks.load(der, strict=True):
        af = fam['addressFamily'].native
        afi = int.from_bytes(af[:2], 'big')
        head = ('IPv4' if afi == 1 else 'IPv6') + ('/%d' % af[2] if len(af) > 2 else '')
        choice = fam['ipAddressChoice']
        if choice.name == 'inherit':
            out.append(head + ' inherit')
            continue
        items = []
        for e in choice.chosen:
            if e.name == 'addressPrefix':
                bits = e.chosen.native
                items.append('%s/%d' % (address(bits, '0', afi), len(bits)))
            else:
                r = e.chosen
                items.append('%s-%s' % (address(r['min'].native, '0', afi), address(r['max'].native, '1', afi)))
        out.append(head + ' ' + ','.join(items))
    return '; '.join(out)

def asid_choice(c):
    if c.name == 'inherit':
        return 'inherit'
    return ','.join(str(e.native) if e.name == 'id' else '%d-%d' % (e.chosen['min'].native, e.chosen['max'].native)
                    for e in c.chosen)

def asid_text(der):
    v = ASIdentifiers.load(der, strict=True)
    parts = []
    for name in ('asnum', 'rdi'):
        if not isinstance(v[name], core.Void):
            parts.append(name + ' ' + asid_choice(v[name]))
    return '; '.join(parts)
)PY";

// "addr" or "asid": asn1crypto's reading of der, or "" when it refuses it.
inline std::string rfc3779_peer_text(const char* kind, const std::vector<unsigned char>& der) {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
  // characters.
  char path[] = "/tmp/qz_rfc3779_XXXXXX";
  // The program goes into a file of its own, so its quotes and line breaks need no escaping for
  // the shell.
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  {
    // The block ends the stream's life, which flushes the script before python opens it. The kind
    // becomes part of a function name: "addr" gives print(addr_text(...)).
    std::ofstream out(path);
    out << python_prelude << rfc3779_reader << "print(" << kind << "_text(bytes.fromhex('" << hex_of(der)
        << "')))\n";
  }
  FILE* p = popen(("/usr/bin/python3 " + std::string(path) + " 2>/dev/null").c_str(), "r");
  std::string text;
  if (p != nullptr) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    // Output followed by a failure status is dropped, so a caller never compares half a reading.
    if (pclose(p) != 0) text.clear();
  }
  // Reached whether or not python could be started, so the script does not stay behind.
  std::remove(path);
  ::close(fd);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // An empty sequence (30 00) decodes well but has nothing to print, so it gives "" as well; a
  // test that expects a refusal should not use it.
  return text;
}

}  // namespace qz_test
