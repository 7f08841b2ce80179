import { describe, expect, it } from 'vitest';
import { childPath, editableNameRange, newFileModalTitle, newFileName, newItemNameProblem, planRename } from './new-items';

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
