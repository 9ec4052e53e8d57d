// release.sh: its files, the reproducible build, and that a failure leaves no file.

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

import { runScript } from '../packaging/script_fixture.mjs';

let folder;
before(() => { folder = mkdtempSync(join(tmpdir(), 'orvel release ')); });
after(() => rmSync(folder, { recursive: true }));

const run = (...args) => runScript('release.sh', folder, ...args);

/// Returns the entries of an archive as printed by zipinfo.
function entries(archive) {
  const lines = execFileSync('zipinfo', ['-T', '-h', '-s', archive], { encoding: 'utf8' });
  return lines.split('\n').filter((line) => /^[-dl]r/.test(line)).map((line) => {
    const [mode, , , , flags, , time, ...name] = line.split(/\s+/);
    return { mode, flags, time, name: name.join(' ') };
  });
}

test('a release is a reproducible archive and its manifest', () => {
  const presets = { ORVELOS_KEY: "a key's", ORVELOS_URL: 'https://os.example.org/?a=b&c' };
  const first = run(['1.20.3', 'first'], presets);
  assert.equal(first.status, 0, first.stderr);
  assert.deepEqual(readdirSync(join(folder, 'first')), ['linux.json', 'orvel-os-1.20.3.zip']);
  assert.equal(readFileSync(join(folder, 'first/linux.json'), 'utf8'),
    '{"versie": "1.20.3", "zip": "orvel-os-1.20.3.zip"}\n');

  const archive = join(folder, 'first/orvel-os-1.20.3.zip');
  const files = entries(archive);
  assert.deepEqual(files.map(({ name }) => name), files.map(({ name }) => name).sort());
  for (const { mode, flags, name } of files) {
    const isProgram = name === 'Orvel OS.app/Contents/Linux/orvel-os';
    assert.equal(mode, name.endsWith('/') ? 'drwxr-xr-x' : isProgram ? '-rwxr-xr-x' : '-rw-r--r--');
    // zipinfo prints "-" as the second letter for an entry without extra fields.
    assert.match(flags, /^.-$/);
  }
  assert.equal(new Set(files.map(({ time }) => time)).size, 1);

  execFileSync('unzip', ['-q', archive, '-d', join(folder, 'unpacked')]);
  const app = join(folder, 'unpacked/Orvel OS.app/Contents');
  const information = readFileSync(join(app, 'Info.plist'), 'utf8');
  assert.match(information, /<key>CFBundleShortVersionString<\/key>\s*<string>1\.20\.3</);
  assert.ok(information.includes("<key>ORVELOSKey</key>\n\t<string>a key's</string>"));
  assert.ok(information.includes(
    '<key>ORVELOSURL</key>\n\t<string>https://os.example.org/?a=b&amp;c</string>'));

  const again = run(['1.20.3', join(folder, 'second')],
    { ...presets, TZ: 'Asia/Tokyo', ZIPOPT: '-0' }, '077');
  assert.equal(again.status, 0, again.stderr);
  for (const name of ['linux.json', 'orvel-os-1.20.3.zip']) {
    const bytes = (where) => readFileSync(join(folder, where, name));
    assert.ok(bytes('first').equals(bytes('second')), `${name} differs`);
  }

  const later = run(['1.20.3', 'third'], { SOURCE_DATE_EPOCH: '1700000000' });
  assert.equal(later.status, 0, later.stderr);
  assert.equal(entries(join(folder, 'third/orvel-os-1.20.3.zip'))[0].time, '20231114.221320');
});

/// Makes a key pair with make-update-key.sh.
function makeKey(name) {
  const file = join(folder, name);
  const { status, stdout, stderr } = runScript('make-update-key.sh', folder, [file]);
  assert.equal(status, 0, stderr);
  return { file, publicKey: stdout.trim() };
}

/// Verifies the signature of a release with Node's own cryptography.
function assertSigned(where, version, publicKey, ...lines) {
  const manifest = JSON.parse(readFileSync(join(where, 'linux.json'), 'utf8'));
  const archive = readFileSync(join(where, manifest.zip));
  const hash = createHash('sha256').update(archive).digest('hex');
  const message = ['orvel-os-update', version, 'linux', hash, ...lines, ''].join('\n');
  const point = Buffer.from(publicKey, 'base64');
  const coordinate = (begin) => point.subarray(begin, begin + 32).toString('base64url');
  const key = createPublicKey({
    format: 'jwk', key: { kty: 'EC', crv: 'P-256', x: coordinate(1), y: coordinate(33) },
  });
  const signature = Buffer.from(manifest.handtekening, 'base64');
  assert.ok(verify('sha256', Buffer.from(message), key, signature), manifest.handtekening);
  return { manifest, archive };
}

test('make-update-key.sh writes a private key for this user only and never overwrites', () => {
  const { file, publicKey } = makeKey('update.pem');
  assert.equal(statSync(file).mode & 0o777, 0o600);
  assert.match(readFileSync(file, 'utf8'), /^-----BEGIN PRIVATE KEY-----/);
  assert.equal(Buffer.from(publicKey, 'base64').length, 65);

  writeFileSync(join(folder, 'other'), 'kept');
  symlinkSync(join(folder, 'missing'), join(folder, 'dangling'));
  for (const name of ['other', 'dangling', 'no folder/key']) {
    assert.throws(() => makeKey(name), /exists|cannot be written/);
  }
  assert.equal(readFileSync(join(folder, 'other'), 'utf8'), 'kept');
  assert.ok(!existsSync(join(folder, 'missing')));
});

test('a signed release has the same archive at each build, and a valid signature', () => {
  const { file, publicKey } = makeKey('signed.pem');
  const environment = { ORVELOS_UPDATE_KEY: publicKey, ORVELOS_SIGNING_KEY: 'signed.pem' };
  const [first, second] = ['signed 1', 'signed 2'].map((name) => {
    const { status, stderr } = run(['2.1', name], environment);
    assert.equal(status, 0, stderr);
    return assertSigned(join(folder, name), '2.1', publicKey);
  });
  assert.ok(first.archive.equals(second.archive));
  assert.ok(!('sleutel' in first.manifest));
  const information = execFileSync('unzip',
    ['-p', join(folder, 'signed 1/orvel-os-2.1.zip'), 'Orvel OS.app/Contents/Info.plist']);
  assert.ok(information.includes(
    `<key>ORVELOSUpdateKey</key>\n\t<string>${publicKey}</string>`), information);
  assert.ok(!information.includes('ORVELOSKey'), 'the preset of an earlier build');

  // The old key signs the release that changes the key.
  const next = makeKey('next.pem');
  const { status, stderr } = run(['2.2', 'rotated'], {
    ORVELOS_UPDATE_KEY: next.publicKey, ORVELOS_SIGNING_KEY: next.file,
    ORVELOS_OLD_SIGNING_KEY: file,
  });
  assert.equal(status, 0, stderr);
  const rotated = assertSigned(join(folder, 'rotated'), '2.2', publicKey, next.publicKey);
  assert.equal(rotated.manifest.sleutel, next.publicKey);
});

test('wrong keys are reported and leave no file', () => {
  const { file, publicKey } = makeKey('right.pem');
  const other = makeKey('wrong.pem');
  const otherCurve = generateKeyPairSync('ec', {
    namedCurve: 'P-384', privateKeyEncoding: { type: 'pkcs8', format: 'pem' },
  }).privateKey;
  writeFileSync(join(folder, 'p384.pem'), otherCurve);
  const last = publicKey.at(-3) === 'A' ? 'B' : 'A';
  const offCurve = publicKey.slice(0, -3) + last + publicKey.slice(-2);
  for (const [updateKey, signingKey, oldKey, message] of [
    [publicKey, '', '', /ORVELOS_SIGNING_KEY is not set/],
    ['', file, '', /ORVELOS_UPDATE_KEY is not set/],
    [publicKey, other.file, '', /are not a pair/],
    [publicKey, join(folder, 'missing.pem'), '', /cannot be read/],
    [publicKey, file, join(folder, 'missing.pem'), /cannot be read/],
    [publicKey, file, join(folder, 'p384.pem'), /is not a key that/],
    [publicKey, file, file, /is the new key/],
  ]) {
    const { status, stderr } = run(['2.3', 'unsigned'], {
      ORVELOS_UPDATE_KEY: updateKey, ORVELOS_SIGNING_KEY: signingKey,
      ORVELOS_OLD_SIGNING_KEY: oldKey,
    });
    assert.equal(status, 1);
    assert.match(stderr, message);
    assert.ok(!existsSync(join(folder, 'unsigned')));
  }

  for (const key of ['no key', offCurve, `${publicKey}\n`, publicKey.slice(0, -4)]) {
    const { status, stderr } =
      runScript('build-app.sh', folder, ['built'], { ORVELOS_UPDATE_KEY: key });
    assert.equal(status, 1);
    assert.match(stderr, /ORVELOS_UPDATE_KEY is not a public key/);
    assert.ok(!existsSync(join(folder, 'built')));
  }
});

test('wrong versions and arguments are reported and leave no file', () => {
  const versions = ['', ' ', '1.', '.1', '1..2', '1.2-beta', 'v1', '1 2', '1/2', '../1', "1'2",
    '1"2', '1\n2', '-1', '+1', '1.2\n', '9'.repeat(19), '1.' + '0'.repeat(19), '$(id)', '١'];
  for (const version of versions) {
    const { status, stderr } = run([version, 'none']);
    assert.equal(status, 1, version);
    assert.match(stderr, /^release: '.*' is not a version; use numbers of at most 18 digits/s, version);
  }
  for (const args of [[], ['1.1', 'none', 'more']]) {
    const { status, stderr } = run(args);
    assert.equal(status, 1);
    assert.match(stderr, /^release: usage: /);
  }
  writeFileSync(join(folder, 'file'), 'not a folder');
  assert.match(run(['1.1', 'file']).stderr, /is not a folder/);
  assert.match(run(['1.1', '']).stderr, /FOLDER is empty/);
  assert.match(run(['1.1', 'none'], { SOURCE_DATE_EPOCH: 'yesterday' }).stderr,
    /is not a number of seconds/);
  assert.ok(!existsSync(join(folder, 'none')));
});

test('a failing tool leaves no file', () => {
  const programs = join(folder, 'bin');
  mkdirSync(programs);
  const failing = (name, text) =>
    writeFileSync(join(programs, name), `#!/bin/sh\n${text}\nexit 1\n`, { mode: 0o755 });
  const environment = { PATH: `${programs}:${process.env.PATH}` };

  failing('cmake', '');
  assert.equal(run(['1.1', 'failed'], environment).status, 1);
  assert.ok(!existsSync(join(folder, 'failed')));
  rmSync(join(programs, 'cmake'));

  failing('zip', 'echo half >"$4"');
  assert.equal(run(['1.1', 'failed'], environment).status, 1);
  assert.deepEqual(readdirSync(join(folder, 'failed')), []);
});
