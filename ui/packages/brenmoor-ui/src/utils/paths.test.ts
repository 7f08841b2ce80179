// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	filenameForDisplay,
	getBaseName,
	getExtension,
	getLeafName,
	isAbsolutePath,
	isFilesystemRoot,
	isWithinRoot,
	joinWithinRoot,
	normalizeForCompare,
	normalizePath,
	parentDir,
	pathStrictlyInside,
	relativePath,
	relativeWithinRoot,
	resolveRelativePath,
	stripTrailingSeparator
} from './paths';

describe('path shapes', () => {
	it.each([
		['/usr/bin', true],
		['C:\\Users', true],
		['c:/Users', true],
		['\\\\server\\share', true],
		['\\\\server', false],
		['C:foo', false],
		['docs/a.md', false],
		['', false]
	])('isAbsolutePath(%j) is %s', (path, expected) => {
		expect(isAbsolutePath(path)).toBe(expected);
	});

	it.each([
		['/', '/'],
		['/a/b//', '/a/b'],
		['C:\\', 'C:\\'],
		['C:\\a\\\\', 'C:\\a'],
		['\\\\server\\share\\\\', '\\\\server\\share\\'],
		['\\\\server\\share', '\\\\server\\share\\'],
		['a///', 'a']
	])('stripTrailingSeparator(%j) is %j', (path, expected) => {
		expect(stripTrailingSeparator(path)).toBe(expected);
	});

	it.each([
		['/', true],
		['C:\\', true],
		['\\\\server\\share\\', true],
		['/a', false],
		['a', false],
		['', false]
	])('isFilesystemRoot(%j) is %s', (path, expected) => {
		expect(isFilesystemRoot(path)).toBe(expected);
	});
});

describe('normalizePath and parentDir', () => {
	it.each([
		['C:/a/./b/../c/', 'C:/a/c'],
		['C:\\a\\..\\..\\b', 'C:\\b'],
		['/', '/'],
		['/../a', '/a'],
		['C:\\a/b', 'C:\\a\\b'],
		['\\\\server\\share\\x\\..', '\\\\server\\share\\'],
		['a/..', ''],
		['../a', '../a'],
		['', '']
	])('normalizePath(%j) is %j', (path, expected) => {
		expect(normalizePath(path)).toBe(expected);
	});

	it.each([
		['C:\\', 'C:\\'],
		['\\\\server\\share\\folder', '\\\\server\\share\\'],
		['name', ''],
		['/a/b/', '/a'],
		['/a', '/'],
		['a/b', 'a'],
		['', '']
	])('parentDir(%j) is %j', (path, expected) => {
		expect(parentDir(path)).toBe(expected);
	});
});

describe('containment', () => {
	it.each([
		['C:\\Root', 'c:\\root\\Sub', true],
		['/root', '/rootx', false],
		['/root', '/root', true],
		['/root/', '/root/a', true],
		['c:\\', 'C:\\x', true],
		['/', '/x', true],
		['/Root', '/root/a', false],
		['', '/a', false]
	])('isWithinRoot(%j, %j) is %s', (root, target, expected) => {
		expect(isWithinRoot(root, target)).toBe(expected);
	});

	it('pathStrictlyInside excludes equality, with or without trailing separators', () => {
		expect(pathStrictlyInside('/a', '/a/')).toBe(false);
		expect(pathStrictlyInside('/a', '/a/b')).toBe(true);
	});

	it.each([
		['C:\\root', 'C:\\root\\Sub\\x', 'Sub\\x'],
		['C:\\Root', 'c:/root/Sub/x/', 'Sub\\x'],
		['/a', '/a', ''],
		['/a', '/b/c', ''],
		['C:\\', 'C:\\x\\y', 'x\\y']
	])('relativeWithinRoot(%j, %j) is %j', (root, target, expected) => {
		expect(relativeWithinRoot(root, target)).toBe(expected);
	});

	it('relativePath takes the target first and needs a root', () => {
		expect(relativePath('C:\\root\\Sub\\x', 'C:\\root')).toBe('Sub\\x');
		expect(relativePath('/a/b', '')).toBe('');
	});
});

describe('joining and resolving', () => {
	it.each([
		['', 'a/b', 'a/b'],
		['C:\\docs', 'img/cat.png', 'C:\\docs\\img\\cat.png'],
		['C:\\docs\\', '\\cat.png', 'C:\\docs\\cat.png'],
		['/', 'a', '/a'],
		['/a', '', '/a'],
		['/a', '../b', '/a/../b']
	])('joinWithinRoot(%j, %j) is %j', (root, rel, expected) => {
		expect(joinWithinRoot(root, rel)).toBe(expected);
	});

	it.each([
		['/docs/guide', '../img/./a.png', '/docs/img/a.png'],
		['C:\\docs', '../../../x', 'C:\\x'],
		['C:\\docs', 'a/b', 'C:\\docs\\a\\b']
	])('resolveRelativePath(%j, %j) is %j', (base, rel, expected) => {
		expect(resolveRelativePath(base, rel)).toBe(expected);
	});

	it('normalizeForCompare folds case only for Windows paths', () => {
		expect(normalizeForCompare('C:/Dir/')).toBe('C:/Dir');
		expect(normalizeForCompare('C:\\Dir\\Sub/')).toBe('c:\\dir\\sub');
	});
});

describe('names', () => {
	it.each([
		['Photo.JPG', 'jpg'],
		['archive.tar.gz', 'gz'],
		['.bashrc', 'bashrc'],
		['README', ''],
		['report.', '']
	])('getExtension(%j) is %j', (name, expected) => {
		expect(getExtension(name)).toBe(expected);
	});

	it.each([
		['notes.txt', false, false, 'notes'],
		['notes.txt', true, false, 'notes.txt'],
		['.env', false, false, '.env'],
		['my.folder', false, true, 'my.folder'],
		['..', false, false, '..']
	])('filenameForDisplay(%j, %s, %s) is %j', (name, show, folder, expected) => {
		expect(filenameForDisplay(name, show, folder)).toBe(expected);
	});

	it('getBaseName cuts at the last dot', () => {
		expect(getBaseName('a.tar.gz')).toBe('a.tar');
		expect(getBaseName('Makefile')).toBe('Makefile');
	});

	it.each([
		['\\\\server\\share\\', '\\\\server\\share\\'],
		['C:\\', 'C:\\'],
		['/', '/'],
		['/a/b/', 'b'],
		['C:\\x\\File.txt', 'File.txt']
	])('getLeafName(%j) is %j', (path, expected) => {
		expect(getLeafName(path)).toBe(expected);
	});
});
