# Time-stamp records written by asn1crypto: requests, token contents, responses
# of each status and token form, ESS signing-certificate values. Signatures
# are left out: only the records are read from these.
import sys, hashlib
from asn1crypto import tsp, cms, algos, x509, core
from datetime import datetime, timezone
out = sys.argv[1]
def w(name, v): open(out + '/' + name, 'wb').write(v.dump(force=True) if hasattr(v,'dump') else v)
imprint = tsp.MessageImprint({'hash_algorithm': {'algorithm': 'sha256'}, 'hashed_message': hashlib.sha256(b'abc').digest()})
req = {'version': 1, 'message_imprint': imprint, 'req_policy': '1.2.3.4', 'nonce': 0x0102030405060708090a, 'cert_req': True}
w('req.der', tsp.TimeStampReq(req))
req['cert_req'] = False
w('req_nocert.der', tsp.TimeStampReq(req))
name = x509.Name.build({'common_name': 'Test TSA'})
tst = tsp.TSTInfo({'version': 1, 'policy': '1.2.3.4.1', 'message_imprint': imprint, 'serial_number': 0x1234,
    'gen_time': datetime(2026, 12, 28, 22, 5, 6, 250000, tzinfo=timezone.utc),
    'accuracy': {'seconds': 1, 'millis': 500}, 'ordering': True, 'nonce': 0x0102030405060708090a,
    'tsa': x509.GeneralName(name='directory_name', value=name)})
w('tst.der', tst)
def token(content_type='tst_info', content=tst):
    encap = {'content_type': content_type}
    if content is not None: encap['content'] = content
    sd = cms.SignedData({'version': 'v3', 'digest_algorithms': [{'algorithm': 'sha256'}],
        'encap_content_info': encap, 'signer_infos': []})
    return cms.ContentInfo({'content_type': 'signed_data', 'content': sd})
def resp(status, tok=None, text=None, fail=None):
    si = {'status': status}
    if text: si['status_string'] = text
    if fail: si['fail_info'] = fail
    if tok is not None: return tsp.TimeStampResp({'status': si, 'time_stamp_token': tok})
    body = tsp.PKIStatusInfo(si).dump()
    return core.Sequence.load(b'\x30' + bytes([len(body)]) + body).dump()
w('resp_granted.der', resp('granted', token()))
w('resp_rejected.der', resp('rejection', None, ['bad alg', 'try sha256'], {'bad_alg'}))
w('resp_no_token.der', resp('granted'))
w('resp_waiting_token.der', resp('waiting', token()))
w('resp_detached.der', resp('granted', token(content=None)))
w('resp_data_token.der', resp('granted', token('data', b'not a tst info')))
cert_hash = hashlib.sha1(b'certificate').digest()
issuer_serial = {'issuer': [x509.GeneralName(name='directory_name', value=name)], 'serial_number': 7}
w('ess_v1.der', tsp.SigningCertificate({'certs': [{'cert_hash': cert_hash, 'issuer_serial': issuer_serial}]}))
w('ess_v2.der', tsp.SigningCertificateV2({'certs': [{'cert_hash': hashlib.sha256(b'certificate').digest()},
    {'hash_algorithm': {'algorithm': 'sha384'}, 'cert_hash': hashlib.sha384(b'certificate').digest(), 'issuer_serial': issuer_serial}]}))
