# An independent reading of our time-stamp responses: asn1crypto parses
# them, pycryptodome checks the RSA signature over the signed attributes,
# the message digest and the ESS certificate ids. Prints one fact a line.
import os
from asn1crypto import tsp, cms, x509
from Cryptodome.Hash import SHA1, SHA256, SHA384, SHA512
from Cryptodome.PublicKey import RSA
from Cryptodome.Signature import pkcs1_15

HASHES = {'sha1': SHA1, 'sha256': SHA256, 'sha384': SHA384, 'sha512': SHA512}
d = os.path.dirname(os.path.abspath(__file__))
resp = tsp.TimeStampResp.load(open(d + '/resp.der', 'rb').read())
tsa = x509.Certificate.load(open(d + '/tsa.der', 'rb').read())
ca = x509.Certificate.load(open(d + '/ca.der', 'rb').read())
status = resp['status']
print('status', status['status'].native)
token = resp['time_stamp_token']
sd = token['content']
print('version', sd['version'].native)
certs = [c.chosen for c in sd['certificates']] if sd['certificates'].native else []
print('certs', ' '.join('tsa' if c.dump() == tsa.dump() else 'ca' if c.dump() == ca.dump() else '?' for c in certs))
encap = sd['encap_content_info']
print('content type', encap['content_type'].native)
tst = encap['content'].parsed
print('serial', tst['serial_number'].native)
print('time', tst['gen_time'].contents.decode())
acc = tst['accuracy']
print('accuracy', acc.native if acc.native is None else [acc['seconds'].native, acc['millis'].native, acc['micros'].native])
print('ordering', tst['ordering'].native)
print('nonce', tst['nonce'].native)
print('tsa', tst['tsa'].native if tst['tsa'].native is None else tst['tsa'].chosen.native['common_name'])
print('policy', tst['policy'].dotted)
si = sd['signer_infos'][0]
md_name = si['digest_algorithm']['algorithm'].native
attrs = si['signed_attrs']
values = {a['type'].native: a['values'][0] for a in attrs}
print('attrs', ' '.join(sorted(a['type'].native for a in attrs)))
print('content type attr', values['content_type'].native)
digest = HASHES[md_name].new(encap['content'].contents).digest()
print('message digest', values['message_digest'].native == digest)
signed = attrs.untag().dump()
key = RSA.import_key(tsa.public_key.dump())
try:
    pkcs1_15.new(key).verify(HASHES[md_name].new(signed), si['signature'].native)
    print('signature ok')
except ValueError:
    print('signature bad')
chain = {tsa.dump(): 'tsa', ca.dump(): 'ca'}
def ids(value, v2):
    out = []
    for cid in value['certs']:
        alg = cid['hash_algorithm']['algorithm'].native if v2 else 'sha1'
        h = cid['cert_hash'].native
        who = [n for der, n in chain.items() if HASHES[alg].new(der).digest() == h]
        extra = ''
        if cid['issuer_serial'].native is not None:
            extra = '/%s#%d' % (cid['issuer_serial']['issuer'][0].chosen.native['common_name'],
                                cid['issuer_serial']['serial_number'].native)
        # An id without its digest algorithm starts with the hash itself.
        if v2 and cid.contents[0] == 0x04:
            alg += '(default)'
        out.append('%s:%s%s' % (alg, who[0] if who else '?', extra))
    return ' '.join(out)
if 'signing_certificate' in values:
    print('ess v1', ids(values['signing_certificate'], False))
if 'signing_certificate_v2' in values:
    print('ess v2', ids(values['signing_certificate_v2'], True))
