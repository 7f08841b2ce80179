import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { accessSync, constants, existsSync, readFileSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, open, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { createInterface } from 'node:readline';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

const missing = (programs) => programs.find((p) => {
	try {
		accessSync(p, constants.X_OK);
		return false;
	} catch {
		return true;
	}
});

async function waitFor(check, ms = 10_000) {
	const deadline = Date.now() + ms;
	while (Date.now() < deadline) {
		if (await check()) return true;
		await new Promise((r) => setTimeout(r, 100));
	}
	return false;
}

const ONE_PIXEL_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

/** Desktop entries for a type of our own whose Exec records its arguments. */
async function seedDesktop(dataHome, record) {
	await mkdir(path.join(dataHome, 'mime/packages'), { recursive: true });
	await writeFile(
		path.join(dataHome, 'mime/packages/quorex-e2e.xml'),
		'<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">' +
			'<mime-type type="application/x-qx-e2e"><glob pattern="*.qxe2e"/></mime-type></mime-info>\n'
	);
	execFileSync('update-mime-database', [path.join(dataHome, 'mime')], { stdio: 'ignore' });
	const apps = path.join(dataHome, 'applications');
	await mkdir(apps, { recursive: true });
	const recorder = path.join(dataHome, 'recorder.sh');
	await writeFile(recorder, `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > '${record}.tmp' && mv '${record}.tmp' '${record}'\n`);
	await chmod(recorder, 0o755);
	// Alpha names an icon file; Beta names none, so its row keeps the glyph.
	const icon = path.join(dataHome, 'alpha.png');
	await writeFile(icon, Buffer.from(ONE_PIXEL_PNG, 'base64'));
	for (const [name, iconLine] of [['Alpha Viewer', `Icon=${icon}\n`], ['Beta Editor', '']]) {
		const id = name.toLowerCase().replace(' ', '-');
		await writeFile(path.join(apps, `${id}.desktop`), `[Desktop Entry]\nType=Application\nName=${name}\nExec=${recorder} %f\nMimeType=application/x-qx-e2e;\n${iconLine}`);
	}
	execFileSync('update-desktop-database', [apps]);
}

test('“Open in…” on a file lists the desktop’s applications and opens the file with the one picked', async (t) => {
	if (missing(['/usr/bin/update-mime-database', '/usr/bin/update-desktop-database'])) {
		t.skip('update-mime-database or update-desktop-database is missing');
		return;
	}
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-open-with-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const file = path.join(folder, 'my report.qxe2e');
	await writeFile(file, 'x');
	const record = path.join(folder, 'record.txt');

	const { page, why } = await openMainPage(t, browser(), { prepare: (dirs) => seedDesktop(dirs.XDG_DATA_HOME, record), explorer: folder });
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(page, ['my report.qxe2e'], why);

	await page.locator(`[role="row"][data-path="${file}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Open in…' }).hover();
	const beta = page.getByRole('button', { name: 'Beta Editor' });
	await beta.waitFor(TIMEOUT);
	assert.deepEqual(await page.locator('[data-open-with-app] .open-with-item__label').allTextContents(), ['Alpha Viewer', 'Beta Editor']);
	const alphaIcon = page.locator('[data-open-with-app$="alpha-viewer.desktop"] img');
	await alphaIcon.waitFor(TIMEOUT).catch(() => assert.fail(`Alpha Viewer's icon was not drawn; ${why()}`));
	assert.ok(
		await waitFor(() => alphaIcon.evaluate((img) => img.complete && img.naturalWidth > 0)),
		`Alpha Viewer's icon did not load; ${why()}`
	);
	await page.locator('[data-open-with-app$="beta-editor.desktop"] [data-open-with-icon="glyph"]').waitFor(TIMEOUT);
	await beta.click();
	await page.getByRole('menu').waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`the menu stayed open; ${why()}`));
	assert.ok(await waitFor(() => existsSync(record)), `the application was not started; ${why()}`);
	assert.equal(readFileSync(record, 'utf8'), `1\n${file}\n`);
});

function freePort() {
	return new Promise((resolve) => {
		const server = net.createServer().listen(0, '127.0.0.1', () => {
			const { port } = server.address();
			server.close(() => resolve(port));
		});
	});
}

const portOpen = (port) =>
	new Promise((resolve) => {
		const socket = net.connect(port, '127.0.0.1', () => {
			socket.end();
			resolve(true);
		});
		socket.on('error', () => resolve(false));
	});

/** smbd on a loopback port serving "media" to a throwaway user; stopped and removed with the test. */
async function startShare(t) {
	const dir = await mkdtemp(path.join(tmpdir(), 'quorex-e2e-smb-'));
	await chmod(dir, 0o711);
	t.after(() => rm(dir, { recursive: true, force: true }));
	for (const sub of ['share', 'private', 'lock', 'state', 'cache', 'run', 'log']) await mkdir(path.join(dir, sub));
	await chmod(path.join(dir, 'share'), 0o777);
	await writeFile(path.join(dir, 'share/hello.txt'), 'hello');
	const port = await freePort();
	const conf = path.join(dir, 'smb.conf');
	await writeFile(
		conf,
		`[global]\n smb ports = ${port}\n interfaces = 127.0.0.1\n bind interfaces only = yes\n private dir = ${dir}/private\n` +
			` lock directory = ${dir}/lock\n state directory = ${dir}/state\n cache directory = ${dir}/cache\n pid directory = ${dir}/run\n` +
			` ncalrpc dir = ${dir}/run/ncalrpc\n log file = ${dir}/log/log.%m\n load printers = no\n printing = bsd\n printcap name = /dev/null\n` +
			` disable spoolss = yes\n server role = standalone server\n map to guest = never\n server min protocol = SMB2\n` +
			`[media]\n path = ${dir}/share\n read only = no\n`
	);
	const user = `qxe2e${process.pid % 100000}`;
	const password = `pw-${process.pid}-e2e`;
	execFileSync('useradd', ['-M', '-N', '-s', '/usr/sbin/nologin', user]);
	t.after(() => execFileSync('userdel', [user]));
	execFileSync('smbpasswd', ['-c', conf, '-s', '-a', user], { input: `${password}\n${password}\n` });
	// A process group of its own: smbd signals its group when it ends.
	const smbd = spawn('/usr/sbin/smbd', ['-s', conf, '-F', '--no-process-group', '--debug-stdout', '-d1'], { detached: true, stdio: 'ignore' });
	t.after(() => process.kill(-smbd.pid, 'SIGTERM'));
	assert.ok(await waitFor(() => portOpen(port)), 'smbd did not start');
	return { port, user, password };
}

/** A private session bus for the program; gvfs starts on it and ends with it. */
async function startSessionBus(t, runtimeDir) {
	const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
		env: { ...process.env, XDG_RUNTIME_DIR: runtimeDir },
		detached: true,
		stdio: ['ignore', 'pipe', 'ignore']
	});
	t.after(() => {
		try {
			process.kill(-bus.pid, 'SIGTERM');
		} catch {
			// already gone
		}
		try {
			execFileSync('fusermount3', ['-u', '-z', path.join(runtimeDir, 'gvfs')], { stdio: 'ignore' });
		} catch {
			// gvfs unmounted its folder itself
		}
	});
	const lines = createInterface({ input: bus.stdout });
	return new Promise((resolve) => lines.once('line', (line) => resolve(line.trim())));
}

test('a mounted loopback share is listed among the drives with its network target and is ejected from its Navigator row', async (t) => {
	const programs = ['/usr/sbin/smbd', '/usr/bin/smbpasswd', '/usr/sbin/useradd', '/usr/sbin/userdel', '/usr/bin/dbus-daemon', '/usr/libexec/gvfsd-smb', '/usr/libexec/gvfsd-fuse', '/usr/bin/fusermount3'];
	if (process.getuid?.() !== 0) return t.skip('the share’s throwaway user can only be made as root');
	if (!existsSync('/dev/fuse')) return t.skip('no FUSE (/dev/fuse)');
	if (missing(programs)) return t.skip(`${missing(programs)} is missing`);
	const share = await startShare(t);
	const { page, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			dirs.DBUS_SESSION_BUS_ADDRESS = await startSessionBus(t, dirs.XDG_RUNTIME_DIR);
		}
	});
	const req = { host: '127.0.0.1', share: 'media', port: share.port, username: share.user, password: share.password };
	const mounted = await callCore(page, 'mount_network_share_cmd', { req });
	const target = `smb://127.0.0.1:${share.port}/media`;
	assert.equal(mounted.network_target, target);
	const drives = await callCore(page, 'get_drives_cmd', {});
	const drive = drives.find((d) => d.network_target === target);
	assert.ok(drive, `no drive for the share in ${JSON.stringify(drives)}; ${why()}`);
	assert.equal(drive.path, mounted.mount_path);
	assert.equal(drive.drive_type, 'network');

	await openInExplorerTab(page, mounted.mount_path);
	await waitForNames(page, ['hello.txt'], why);

	// gvfs adds a share below its one FUSE mount, so the drive list is read afresh on a reload.
	await page.reload();
	const row = page.getByTestId('navigator').locator(`[data-navigator-row="drive:${mounted.mount_path}"]`);
	await row.waitFor(TIMEOUT).catch(() => assert.fail(`no Navigator row for the share; ${why()}`));
	const label = (await row.locator('.nav-row__label').textContent()).trim();
	const eject = async () => {
		await row.click({ button: 'right' });
		await page.getByRole('menuitem', { name: 'Eject' }).click();
	};

	// A file open on the share keeps it mounted, and the alert says why.
	const held = await open(path.join(mounted.mount_path, 'hello.txt'));
	await eject();
	const alert = page.getByRole('dialog').filter({ hasText: 'Eject Failed' });
	await alert.waitFor(TIMEOUT).catch(() => assert.fail(`no "Eject Failed" alert; ${why()}`));
	assert.match(await alert.textContent(), new RegExp(`Could not eject "${label.replace(/[()]/g, '\\$&')}": Eject failed for '.*': files on it are open`));
	await alert.getByRole('button', { name: 'OK' }).click();
	await alert.waitFor({ state: 'detached', ...TIMEOUT });
	await held.close();
	assert.equal(await row.count(), 1, 'the busy share stays listed');

	await eject();
	await row.waitFor({ state: 'detached', ...TIMEOUT }).catch(() => assert.fail(`the share's row stayed after Eject; ${why()}`));
	assert.equal(existsSync(path.join(mounted.mount_path, 'hello.txt')), false, 'the share is still mounted');
	assert.equal(await page.getByText('Eject Failed').count(), 0, 'no "Eject Failed" alert');
});

test('“Open in…” an application that cannot start says why in an error toast', async (t) => {
	if (missing(['/usr/bin/update-mime-database', '/usr/bin/update-desktop-database'])) {
		t.skip('update-mime-database or update-desktop-database is missing');
		return;
	}
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-open-with-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const file = path.join(folder, 'notes.qxe2e');
	await writeFile(file, 'x');
	let entry;
	const { page, why } = await openMainPage(t, browser(), {
		prepare: async (dirs) => {
			await seedDesktop(dirs.XDG_DATA_HOME, path.join(folder, 'record.txt'));
			entry = path.join(dirs.XDG_DATA_HOME, 'applications', 'beta-editor.desktop');
		},
		explorer: folder
	});
	await waitForNames(page, ['notes.qxe2e'], why);

	await page.locator(`[role="row"][data-path="${file}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Open in…' }).hover();
	const beta = page.getByRole('button', { name: 'Beta Editor' });
	await beta.waitFor(TIMEOUT);
	// Uninstalled while the menu was open: the core can no longer start it.
	await rm(entry);
	await beta.click();
	const toast = page.locator('.qrx-toast--error');
	await toast.waitFor(TIMEOUT).catch(() => assert.fail(`no error toast after a failed start; ${why()}`));
	const reason = await callCore(page, 'open_path_with_handler_cmd', { filePath: file, appBundlePath: entry }).then(
		() => assert.fail('the core started an uninstalled application'),
		(err) => String(err.message)
	);
	const shown = (await toast.locator('.qrx-toast__message').textContent()).trim();
	assert.ok(shown.length > 0 && reason.includes(JSON.stringify(shown)), `toast "${shown}" is not the core's answer ${reason}`);
	assert.ok(!existsSync(path.join(folder, 'record.txt')), 'nothing was started');
});
