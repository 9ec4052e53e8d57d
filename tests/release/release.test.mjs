// release.sh, and the keys of make-update-key.sh: the files of a release, the reproducible build,
// the signature, and that a failure leaves no file.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, createPublicKey, generateKeyPairSync, verify } from 'node:crypto';
import {
  existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { assertFailed, assertSucceeded, runScript } from '../packaging/script_fixture.mjs';

let folder;
before(() => { folder = mkdtempSync(join(tmpdir(), 'orvel release ')); });
after(() => rmSync(folder, { recursive: true }));

const path = (name) => join(folder, name);
const run = (...args) => runScript('release.sh', folder, ...args);

/// Returns mode, flags, time and name of the entries of an archive, as zipinfo prints them.
function entries(archive) {
  const lines = execFileSync('zipinfo', ['-T', '-h', '-s', archive], { encoding: 'utf8' });
  return lines.split('\n').filter((line) => /^[-dl]r/.test(line)).map((line) => {
    const [mode, , , , flags, , time, ...name] = line.split(/\s+/);
    return { mode, flags, time, name: name.join(' ') };
  });
}

test('a release is a reproducible archive and its manifest', () => {
  const presets = { ORVELOS_KEY: "a key's", ORVELOS_URL: 'https://os.example.org/?a=b&c' };
  assertSucceeded(run(['1.20.3', 'first'], presets));
  assert.deepEqual(readdirSync(path('first')), ['linux.json', 'orvel-os-1.20.3.zip']);
  assert.equal(readFileSync(path('first/linux.json'), 'utf8'),
    '{"versie": "1.20.3", "zip": "orvel-os-1.20.3.zip"}\n');

  const archive = path('first/orvel-os-1.20.3.zip');
  const files = entries(archive);
  assert.deepEqual(files.map(({ name }) => name), files.map(({ name }) => name).sort());
  for (const { mode, flags, name } of files) {
    const isProgram = name === 'Orvel OS.app/Contents/Linux/orvel-os';
    const expected = name.endsWith('/') ? 'drwxr-xr-x' : isProgram ? '-rwxr-xr-x' : '-rw-r--r--';
    assert.equal(mode, expected, name);
    // zipinfo prints "-" as the second letter for an entry without extra fields.
    assert.match(flags, /^.-$/, name);
  }
  assert.equal(new Set(files.map(({ time }) => time)).size, 1, 'the entries have different times');

  execFileSync('unzip', ['-q', archive, '-d', path('unpacked')]);
  const information = readFileSync(path('unpacked/Orvel OS.app/Contents/Info.plist'), 'utf8');
  assert.match(information, /<key>CFBundleShortVersionString<\/key>\s*<string>1\.20\.3</);
  assert.ok(information.includes("<key>ORVELOSKey</key>\n\t<string>a key's</string>"));
  assert.ok(information.includes(
    '<key>ORVELOSURL</key>\n\t<string>https://os.example.org/?a=b&amp;c</string>'));

  // zip reads options from ZIPOPT; -0 would switch the compression off.
  assertSucceeded(run(['1.20.3', path('second')],
    { ...presets, TZ: 'Asia/Tokyo', ZIPOPT: '-0' }, /* umask */ '077'));
  for (const name of ['linux.json', 'orvel-os-1.20.3.zip']) {
    const [first, second] =
      ['first', 'second'].map((release) => readFileSync(path(`${release}/${name}`)));
    assert.ok(first.equals(second), `${name} differs`);
  }

  assertSucceeded(run(['1.20.3', 'third'], { SOURCE_DATE_EPOCH: '1700000000' }));
  assert.equal(entries(path('third/orvel-os-1.20.3.zip'))[0].time, '20231114.221320');
});

/// Makes a key pair with make-update-key.sh. Returns the file of the private key, and the public
/// key.
function makeKey(name) {
  const stdout = assertSucceeded(runScript('make-update-key.sh', folder, [path(name)]));
  return { file: path(name), publicKey: stdout.trim() };
}

/// Asserts with Node's own cryptography that a release is signed, with the new public key as an
/// additional line of the signed message if there is one. Returns the manifest, whose member
/// "handtekening" is the signature and "sleutel" the new public key, and the archive.
function assertSigned(release, version, publicKey, ...newPublicKey) {
  const manifest = JSON.parse(readFileSync(path(`${release}/linux.json`), 'utf8'));
  const archive = readFileSync(path(`${release}/${manifest.zip}`));
  const hash = createHash('sha256').update(archive).digest('hex');
  const message = ['orvel-os-update', version, 'linux', hash, ...newPublicKey, ''].join('\n');
  // An uncompressed point (SEC 1, section 2.3.3): the byte 4 and two coordinates of 32 bytes.
  const point = Buffer.from(publicKey, 'base64');
  const coordinate = (begin) => point.subarray(begin, begin + 32).toString('base64url');
  const key = createPublicKey({
    format: 'jwk', key: { kty: 'EC', crv: 'P-256', x: coordinate(1), y: coordinate(33) },
  });
  const signature = Buffer.from(manifest.handtekening, 'base64');
  assert.ok(verify('sha256', Buffer.from(message), key, signature), manifest.handtekening);
  return { manifest, archive };
}

test('make-update-key.sh writes a private key that only the user can read, and overwrites no file', () => {
  const { file, publicKey } = makeKey('update.pem');
  assert.equal(statSync(file).mode & 0o777, 0o600);
  assert.match(readFileSync(file, 'utf8'), /^-----BEGIN PRIVATE KEY-----/);
  assert.equal(Buffer.from(publicKey, 'base64').length, 65);

  writeFileSync(path('other'), 'kept');
  symlinkSync(path('missing'), path('dangling'));
  for (const name of ['other', 'dangling', 'no folder/key']) {
    assert.throws(() => makeKey(name), /exists|cannot be written/);
  }
  assert.equal(readFileSync(path('other'), 'utf8'), 'kept');
  assert.ok(!existsSync(path('missing')));
});

test('a signed release has the same archive at each build, and a valid signature', () => {
  const { file, publicKey } = makeKey('signed.pem');
  const environment = { ORVELOS_UPDATE_KEY: publicKey, ORVELOS_SIGNING_KEY: 'signed.pem' };
  const [first, second] = ['signed 1', 'signed 2'].map((name) => {
    assertSucceeded(run(['2.1', name], environment));
    return assertSigned(name, '2.1', publicKey);
  });
  assert.ok(first.archive.equals(second.archive));
  assert.ok(!('sleutel' in first.manifest));
  const information = execFileSync('unzip',
    ['-p', path('signed 1/orvel-os-2.1.zip'), 'Orvel OS.app/Contents/Info.plist']);
  assert.ok(information.includes(
    `<key>ORVELOSUpdateKey</key>\n\t<string>${publicKey}</string>`), information);
  assert.ok(!information.includes('ORVELOSKey'), 'has the application key of an earlier build');

  // The old key signs the release that changes the key.
  const next = makeKey('next.pem');
  assertSucceeded(run(['2.2', 'rotated'], {
    ORVELOS_UPDATE_KEY: next.publicKey, ORVELOS_SIGNING_KEY: next.file,
    ORVELOS_OLD_SIGNING_KEY: file,
  }));
  const { manifest } = assertSigned('rotated', '2.2', publicKey, next.publicKey);
  assert.equal(manifest.sleutel, next.publicKey);
});

test('wrong keys are reported and leave no file', () => {
  const { file, publicKey } = makeKey('right.pem');
  const other = makeKey('wrong.pem');
  const otherCurve = generateKeyPairSync('ec', {
    namedCurve: 'P-384', privateKeyEncoding: { type: 'pkcs8', format: 'pem' },
  }).privateKey;
  writeFileSync(path('p384.pem'), otherCurve);
  // Changes the y coordinate by the last but one base64 digit: the last one, before the "=", has
  // unused bits.
  const otherDigit = publicKey.at(-3) === 'A' ? 'B' : 'A';
  const offCurve = publicKey.slice(0, -3) + otherDigit + publicKey.slice(-2);
  for (const [
    ORVELOS_UPDATE_KEY, ORVELOS_SIGNING_KEY, ORVELOS_OLD_SIGNING_KEY, message,
  ] of [
    [publicKey, '', '', /ORVELOS_SIGNING_KEY is not set/],
    ['', file, '', /ORVELOS_UPDATE_KEY is not set/],
    [publicKey, other.file, '', /are not a pair/],
    [publicKey, path('missing.pem'), '', /cannot be read/],
    [publicKey, file, path('missing.pem'), /cannot be read/],
    [publicKey, file, path('p384.pem'), /is not a key that/],
    [publicKey, file, file, /is the new key/],
  ]) {
    const keys = { ORVELOS_UPDATE_KEY, ORVELOS_SIGNING_KEY, ORVELOS_OLD_SIGNING_KEY };
    assert.match(assertFailed(run(['2.3', 'unsigned'], keys)), message);
    assert.ok(!existsSync(path('unsigned')));
  }

  for (const ORVELOS_UPDATE_KEY of [
    'no key', offCurve, `${publicKey}\n`, publicKey.slice(0, -4),
  ]) {
    assert.match(assertFailed(runScript('build-app.sh', folder, ['built'], { ORVELOS_UPDATE_KEY })),
      /ORVELOS_UPDATE_KEY is not a public key/);
    assert.ok(!existsSync(path('built')));
  }
});

test('wrong versions and arguments are reported and leave no file', () => {
  const versions = ['', ' ', '1.', '.1', '1..2', '1.2-beta', 'v1', '1 2', '1/2', '../1', "1'2",
    '1"2', '1\n2', '-1', '+1', '1.2\n', '9'.repeat(19), '1.' + '0'.repeat(19), '$(id)', '١'];
  writeFileSync(path('file'), 'not a folder');
  for (const [args, message, environment] of [
    ...versions.map((version) =>
      [[version, 'none'], /^release: '.*' is not a version; use numbers of at most 18 digits/s]),
    [[], /^release: usage: /],
    [['1.1', 'none', 'more'], /^release: usage: /],
    [['1.1', 'file'], /is not a folder/],
    [['1.1', ''], /FOLDER is empty/],
    [['1.1', 'none'], /is not a number of seconds/, { SOURCE_DATE_EPOCH: 'yesterday' }],
  ]) {
    const result = run(args, environment);
    assert.equal(result.status, 1, `the arguments ${JSON.stringify(args)}`);
    assert.match(assertFailed(result), message);
  }
  assert.ok(!existsSync(path('none')));
});

test('a failing tool leaves no file', () => {
  mkdirSync(path('bin'));
  const addFailingTool = (name, text) =>
    writeFileSync(path(`bin/${name}`), `#!/bin/sh\n${text}\nexit 1\n`, { mode: 0o755 });
  const environment = { PATH: `${path('bin')}:${process.env.PATH}` };

  addFailingTool('cmake', '');
  assertFailed(run(['1.1', 'failed'], environment));
  assert.ok(!existsSync(path('failed')));
  rmSync(path('bin/cmake'));

  // The fourth argument of zip in release.sh is the archive.
  addFailingTool('zip', 'echo half >"$4"');
  assertFailed(run(['1.1', 'failed'], environment));
  assert.deepEqual(readdirSync(path('failed')), []);
});
