import { describe, expect, it, vi } from 'vitest';
import {
	childPath,
	editableNameRange,
	handleRenameKeydown,
	newFileModalTitle,
	newFileName,
	newItemNameProblem,
	planRename,
	selectNameText
} from './new-items';
import { makeFileEntry } from './file-entry';
import { renameEntry, type RenameEnvironment } from './rename/rename-service';

describe('new items', () => {
	it.each([
		['', 'New File'],
		['md', 'New Markdown File'],
		[' CSV ', 'New Spreadsheet (CSV)'],
		['json', 'New JSON File']
	])('title for %j is %s', (ext, title) => {
		expect(newFileModalTitle(ext)).toBe(title);
	});

	it.each([
		['Notes', 'md', 'Notes.md'],
		['Notes.MD', 'md', 'Notes.MD'],
		['notes.txt', 'md', 'notes.txt.md'],
		['  plain ', '', 'plain']
	])('%s with extension %s is created as %s', (typed, ext, name) => {
		expect(newFileName(typed, ext)).toBe(name);
	});

	it.each([
		['C:\\', 'a', 'C:\\a'],
		['/', 'a', '/a'],
		['/home/ann/', 'a', '/home/ann/a'],
		['C:\\work\\', 'a', 'C:\\work\\a']
	])('%s joined with %s is %s', (folder, name, path) => {
		expect(childPath(folder, name)).toBe(path);
	});

	it('refuses separators, dot names and blanks', () => {
		expect(newItemNameProblem('  ', 'File name cannot be empty')).toBe('File name cannot be empty');
		expect(newItemNameProblem('../evil', 'x')).not.toBeNull();
		expect(newItemNameProblem('..', 'x')).not.toBeNull();
		expect(newItemNameProblem('a\\b', 'x')).not.toBeNull();
		expect(newItemNameProblem('report.md', 'x')).toBeNull();
	});
});

describe('rename helpers', () => {
	it('preselects the stem of a file and the whole folder name', () => {
		expect(editableNameRange('report.final.pdf', false)).toEqual([0, 12]);
		expect(editableNameRange('archive.d', true)).toEqual([0, 9]);
		expect(editableNameRange('.bashrc', false)).toEqual([0, 7]);
	});

	it.each([
		['a:b', { kind: 'invalid', message: 'Invalid characters in filename' }],
		['   ', { kind: 'unchanged' }],
		['same.txt', { kind: 'unchanged' }],
		[' new.txt ', { kind: 'rename', newName: 'new.txt' }]
	])('renaming same.txt to %j plans %j', (typed, plan) => {
		expect(planRename('same.txt', typed)).toEqual(plan);
	});
});

describe('renameEntry', () => {
	function pane(rename: () => Promise<string>, favorites: () => unknown = () => undefined) {
		const steps: string[] = [];
		const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
			steps.push(`${name} ${JSON.stringify(args)}`);
			return rename();
		}) as RenameEnvironment['invoke'];
		const env: RenameEnvironment = {
			invoke,
			refresh: async () => void steps.push('refresh'),
			favorites: {
				updatePath: (from, to) => {
					steps.push(`favorites ${from} -> ${to}`);
					return favorites();
				}
			},
			emit: (id, payload) => void steps.push(`${id} ${JSON.stringify(payload)}`),
			selection: () => undefined
		};
		const run = (name: string) => renameEntry(env, makeFileEntry('report.pdf', '/d/report.pdf'), name);
		return { steps, run, invoke };
	}

	it.each(['a:b', 'x<y', 'q?', 'star*', 'pipe|', 'quote"', 'back\\slash', 'sub/dir'])('refuses %s without calling the core', async (name) => {
		const { run, invoke } = pane(async () => '/d/x');
		expect(await run(name)).toEqual({ kind: 'invalid', message: 'Invalid characters in filename' });
		expect(invoke).not.toHaveBeenCalled();
	});

	it.each(['report.pdf', '   ', ' report.pdf '])('treats %j as nothing to do', async (name) => {
		const { run, invoke } = pane(async () => '/d/x');
		expect(await run(name)).toEqual({ kind: 'unchanged' });
		expect(invoke).not.toHaveBeenCalled();
	});

	it('renames through the core, tells the favourites, refreshes, announces, then answers the new path', async () => {
		const { run, steps } = pane(async () => '/d/final.pdf');
		expect(await run('  final.pdf ')).toEqual({ kind: 'renamed', newPath: '/d/final.pdf' });
		expect(steps).toEqual([
			'rename_path_cmd {"path":"/d/report.pdf","newName":"final.pdf"}',
			'favorites /d/report.pdf -> /d/final.pdf',
			'refresh',
			'core.file.renamed {"oldPath":"/d/report.pdf","newPath":"/d/final.pdf"}'
		]);
	});

	it('passes the core message on and leaves the listing alone', async () => {
		const { run, steps } = pane(() => Promise.reject('Failed to rename /d/report.pdf: Permission denied (os error 13)'));
		expect(await run('final.pdf')).toEqual({ kind: 'failed', message: 'Failed to rename /d/report.pdf: Permission denied (os error 13)' });
		expect(steps).toHaveLength(1);
	});

	it('still succeeds when the favourites cannot follow', async () => {
		const { run, steps } = pane(
			async () => '/d/final.pdf',
			() => Promise.reject(new Error('session write failed'))
		);
		expect(await run('final.pdf')).toEqual({ kind: 'renamed', newPath: '/d/final.pdf' });
		expect(steps.at(-1)).toMatch(/^core\.file\.renamed /);
	});
});

describe('rename input', () => {
	const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

	it.each([
		['report.final.pdf', false, 'report.final'],
		['report.final.pdf', true, 'report.final.pdf'],
		['.bashrc', false, '.bashrc'],
		['README', false, 'README']
	])('focuses %s (folder %s) and selects %s', async (name, isFolder, selected) => {
		const input = document.createElement('input');
		input.value = name;
		document.body.append(input);
		selectNameText(input, isFolder);
		// Selected at once, so a letter typed before the next frame replaces the selection.
		expect(document.activeElement).toBe(input);
		expect(input.value.slice(input.selectionStart!, input.selectionEnd!)).toBe(selected);
		await frame();
		expect(input.value.slice(input.selectionStart!, input.selectionEnd!)).toBe(selected);
		input.remove();
	});

	it('takes the focus back from a closing menu, keeping what was typed', async () => {
		const input = document.createElement('input');
		const menu = document.createElement('button');
		input.value = 'report.pdf';
		document.body.append(input, menu);
		selectNameText(input, false);
		input.value = 'b.pdf';
		input.setSelectionRange(1, 1);
		menu.focus();
		await frame();
		expect(document.activeElement).toBe(input);
		expect(input.value).toBe('b.pdf');
		expect(input.selectionStart).toBe(1);
		input.remove();
		menu.remove();
	});

	it('confirms on Enter with the text and cancels on Escape, keeping other keys', () => {
		const confirm = vi.fn();
		const cancel = vi.fn();
		const key = (k: string) => new KeyboardEvent('keydown', { key: k, cancelable: true });
		const enter = key('Enter');
		handleRenameKeydown(enter, 'new.txt', confirm, cancel);
		const escape = key('Escape');
		handleRenameKeydown(escape, 'new.txt', confirm, cancel);
		const other = key('a');
		handleRenameKeydown(other, 'new.txt', confirm, cancel);
		expect(confirm.mock.calls).toEqual([['new.txt']]);
		expect(cancel).toHaveBeenCalledTimes(1);
		expect([enter.defaultPrevented, escape.defaultPrevented, other.defaultPrevented]).toEqual([true, true, false]);
	});
});
