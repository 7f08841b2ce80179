// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { makeFileEntry } from '$lib/explorer/file-entry';
import type { ArchiveDialogs, CompressChoice } from '$lib/explorer/dialogs/archive-dialogs';
import { defaultArchiveName, takenArchiveNames } from '$lib/explorer/dialogs/archive-dialogs';
import { CompressDialogState } from '$lib/explorer/dialogs/compress-dialog.svelte';
import { compressOutputPath, expandArchiveEntry, handleCompressPaths, isArchiveEntry } from './archive-commands';
import { fakeHost, fakePane, file, folder } from './test-support';

function fakeDialogs(passwords: (string | null)[] = [], choice: CompressChoice | null = null) {
	const progress = { opened: [] as string[], closed: 0, cancel: undefined as (() => void) | undefined };
	const dialogs: ArchiveDialogs = {
		askPassword: vi.fn(async () => (passwords.length > 0 ? passwords.shift()! : null)),
		askCompress: vi.fn(async () => choice),
		showProgress: (title, _name, onCancel) => {
			progress.opened.push(title);
			progress.cancel = onCancel;
			return { close: () => progress.closed++ };
		}
	};
	return { dialogs, progress };
}

const alerts = (host: ReturnType<typeof fakeHost>) =>
	(host.dialogs.alert as unknown as { mock: { calls: [{ title: string; message?: string }][] } }).mock.calls.map((c) => c[0]);

describe('isArchiveEntry', () => {
	it.each([
		['a.zip', true],
		['A.TAR.GZ', true],
		['b.tgz', true],
		['c.7z', true],
		['d.gz', true],
		['e.tar', true],
		['photo.TGZ', true],
		['backup.tar.gz', true],
		['notes.gz.txt', false],
		['f.rar', false],
		['zip', false]
	])('%s → %s', (name, expected) => expect(isArchiveEntry(file(name))).toBe(expected));

	it('is never a folder or the parent row', () => {
		expect(isArchiveEntry(folder('x.zip'))).toBe(false);
		expect(isArchiveEntry(makeFileEntry('..', '/', { is_dir: true }))).toBe(false);
	});
});

describe('expandArchiveEntry', () => {
	it('asks again after a wrong password, then reports the count and refreshes', async () => {
		const pane = fakePane([]);
		const host = fakeHost(pane);
		let attempt = 0;
		host.replies.archive_needs_password_cmd = true;
		host.replies.extract_archive_cmd = () => {
			if (attempt++ === 0) throw 'Failed to decrypt entry 1: Incorrect password';
			return { output_dir: '/t/secret', files_extracted: 2 };
		};
		const { dialogs, progress } = fakeDialogs(['bad', 'good']);
		await expandArchiveEntry(file('secret.zip'), { host, dialogs });
		expect(host.calls.filter((c) => c.name === 'extract_archive_cmd').map((c) => c.args?.password)).toEqual(['bad', 'good']);
		expect(alerts(host).map((a) => a.title)).toEqual(['Invalid Password', 'Extraction Complete']);
		expect(alerts(host)[1].message).toBe('Extracted 2 files to:\n/t/secret');
		expect(progress.closed).toBe(progress.opened.length);
		expect(pane.refreshes).toBe(1);
	});

	it('reports an "invalid" error once when no password was asked for', async () => {
		const host = fakeHost(fakePane([]));
		host.replies.archive_needs_password_cmd = false;
		host.replies.extract_archive_cmd = new Error('Failed to extract tar: invalid header');
		const { dialogs } = fakeDialogs();
		await expandArchiveEntry(file('bad.tar'), { host, dialogs });
		expect(host.calls.filter((c) => c.name === 'extract_archive_cmd')).toHaveLength(1);
		expect(alerts(host)).toEqual([{ title: 'Extraction Failed', message: 'Failed to extract tar: invalid header' }]);
	});

	it('stops silently when the password dialog is cancelled, and alerts Error when the test fails', async () => {
		const host = fakeHost(fakePane([]));
		host.replies.archive_needs_password_cmd = true;
		await expandArchiveEntry(file('a.zip'), { host, dialogs: fakeDialogs([null]).dialogs });
		expect(host.calls.map((c) => c.name)).toEqual(['archive_needs_password_cmd']);
		host.replies.archive_needs_password_cmd = new Error('Failed to open archive: gone');
		await expandArchiveEntry(file('a.zip'), { host, dialogs: fakeDialogs().dialogs });
		expect(alerts(host)).toEqual([{ title: 'Error', message: 'Failed to open archive: gone' }]);
	});
});

describe('cancelling an extraction', () => {
	it('stops the extraction under its scan id and shows no failure', async () => {
		const host = fakeHost(fakePane([]));
		host.replies.archive_needs_password_cmd = false;
		const { dialogs, progress } = fakeDialogs();
		let finish: (error: string) => void = () => {};
		host.replies.extract_archive_cmd = () => new Promise((_, reject) => (finish = reject));
		const done = expandArchiveEntry(file('big.zip'), { host, dialogs });
		await vi.waitFor(() => expect(host.calls.map((c) => c.name)).toContain('extract_archive_cmd'));
		progress.cancel!();
		finish('Extraction cancelled');
		await done;
		const extract = host.calls.find((c) => c.name === 'extract_archive_cmd')!;
		const cancel = host.calls.find((c) => c.name === 'cancel_folder_scan_cmd')!;
		expect(typeof extract.args?.scanId).toBe('string');
		expect(cancel.args).toEqual({ scanId: extract.args?.scanId });
		expect(alerts(host)).toEqual([]);
		expect(progress.closed).toBe(1);
	});
});

describe('compressing', () => {
	it('writes beside the first path and reports the archive', async () => {
		const pane = fakePane([]);
		const host = fakeHost(pane);
		host.replies.compress_cmd = '/a/b.txt.zip';
		const { dialogs, progress } = fakeDialogs([], { outputName: 'b.txt', format: 'zip', password: 'pw' });
		await handleCompressPaths(['/a/b.txt'], host, dialogs, pane);
		expect(host.calls).toEqual([
			{ name: 'compress_cmd', args: { paths: ['/a/b.txt'], outputPath: '/a/b.txt.zip', format: 'zip', password: 'pw' } }
		]);
		expect(progress.opened).toEqual(['Compressing']);
		expect(alerts(host)).toEqual([{ title: 'Compression Complete', message: 'Created archive:\n/a/b.txt.zip' }]);
		expect(pane.refreshes).toBe(1);
	});

	it.each([
		['/a/b.txt', 'n', 'tar.gz', '/a/n.tar.gz'],
		['/b.txt', 'n', '7z', '/n.7z'],
		['C:\\x\\y.doc', 'y', 'zip', 'C:\\x\\y.zip']
	])('output path of %s', (first, name, format, expected) => expect(compressOutputPath(first, name, format)).toBe(expected));

	it.each([
		[['/a/b.txt'], 'b.txt'],
		[['/a/b', '/a/c'], 'a'],
		[['/b', '/c'], 'Archive'],
		[[], 'Archive']
	])('default name of %j is %s', (paths, expected) => expect(defaultArchiveName(paths)).toBe(expected));
});

describe('a free archive name', () => {
	it('asks which candidates beside the first path are taken', async () => {
		const host = fakeHost(fakePane([]));
		host.replies.check_conflicts_cmd = ['b.txt.zip', 'b.txt (2).zip'];
		const taken = await takenArchiveNames(host.invoke, ['/a/b.txt']);
		expect([...taken]).toEqual(['b.txt.zip', 'b.txt (2).zip']);
		const args = host.calls[0].args as { sources: string[]; destDir: string };
		expect(args.destDir).toBe('/a');
		expect(args.sources.slice(0, 4)).toEqual(['b.txt.zip', 'b.txt.tar.gz', 'b.txt.7z', 'b.txt (2).zip']);
		host.replies.check_conflicts_cmd = new Error('no');
		expect([...(await takenArchiveNames(host.invoke, ['/a/b.txt']))]).toEqual([]);
	});

	it('is proposed for the chosen format until the name is edited', () => {
		const dialog = new CompressDialogState(['/a/b.txt'], new Set(['b.txt.zip', 'b.txt (2).zip', 'b.txt.tar.gz']));
		expect(dialog.name).toBe('b.txt (3)');
		dialog.chooseFormat('7z');
		expect(dialog.name).toBe('b.txt');
		dialog.chooseFormat('tar.gz');
		expect(dialog.name).toBe('b.txt (2)');
		dialog.name = 'mine';
		dialog.chooseFormat('zip');
		expect(dialog.result()).toEqual({ outputName: 'mine', format: 'zip', password: null });
	});
});

describe('CompressDialogState', () => {
	it('needs a name and a confirmed password, and drops the password for tar.gz', () => {
		const dialog = new CompressDialogState(['/a/x', '/a/y']);
		expect(dialog.itemsText).toBe('2 items');
		expect(dialog.result()).toEqual({ outputName: 'a', format: 'zip', password: null });
		dialog.usePassword = true;
		dialog.password = 'pw';
		dialog.confirmation = 'pX';
		expect(dialog.mismatch).toBe(true);
		expect(dialog.result()).toBeNull();
		dialog.confirmation = 'pw';
		expect(dialog.result()).toEqual({ outputName: 'a', format: 'zip', password: 'pw' });
		dialog.chooseFormat('tar.gz');
		expect([dialog.usePassword, dialog.password, dialog.supportsPassword]).toEqual([false, '', false]);
		dialog.name = '  ';
		expect(dialog.canConfirm).toBe(false);
	});
});
