// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	CODE_FILE_EXTENSIONS,
	fileTypeTableSize,
	getExtensionsForCategory,
	getFileInfo,
	getFileKind,
	getFormattedFileType,
	isAudioFile,
	isCodeFile,
	isDocumentFile,
	isImageFile,
	isMediaFile,
	isModelFile,
	isVideoFile,
	registerMimeType
} from './file-types';

// Read before any test here registers a type of its own.
const shippedTableSize = fileTypeTableSize();

describe('file-type table', () => {
	it('holds 770 distinct extensions', () => {
		expect(shippedTableSize).toBe(770);
	});

	it.each([
		['Photo.JPG', 'image/jpeg', 'image'],
		['README', 'application/octet-stream', 'unknown'],
		['archive.tar.gz', 'application/gzip', 'archive'],
		['.gitignore', 'text/plain', 'code - config'],
		['IMG_1.CR2', 'image/x-canon-cr2', 'image - raw'],
		['a.nef', 'image/x-nikon-nef', 'image - raw'],
		['a.arw', 'image/x-sony-arw', 'image - raw'],
		['view.blade.php', 'application/x-httpd-php', 'code'],
		['scene.fbx', 'application/octet-stream', 'model'],
		['song.m4b', 'audio/mp4', 'audio - lossy'],
		['clip.m2v', 'video/mpeg', 'video'],
		['app.svelte', 'text/x-svelte', 'code'],
		['Foo.app', 'inode/directory', 'folder'],
		['trailing.', 'application/octet-stream', 'unknown']
	])('getFileInfo(%j) is %s, %s', (name, mime, category) => {
		expect(getFileInfo(name)).toEqual({ mime, category });
	});

	it.each([
		['notes.txt', 'txt'],
		['Makefile', 'Unknown'],
		['strange.qqq', 'Unknown'],
		['data.JSON', 'json']
	])('getFormattedFileType(%j) is %j', (name, expected) => {
		expect(getFormattedFileType(name)).toBe(expected);
	});

	it.each([
		['a.json', 'Code'],
		['a.txt', 'Plain text'],
		['a', 'Unknown'],
		['a.cr2', 'Image']
	])('getFileKind(%j) is %j', (name, expected) => {
		expect(getFileKind(name)).toBe(expected);
	});

	it('classifies by broad kind', () => {
		expect([isImageFile('a.svg'), isImageFile('a.dng'), isVideoFile('a.mkv')]).toEqual([true, true, true]);
		expect([isAudioFile('a.flac'), isAudioFile('a.mid'), isMediaFile('a.pdf')]).toEqual([true, true, false]);
		expect([isDocumentFile('a.xlsx'), isDocumentFile('a.txt'), isCodeFile('a.yaml')]).toEqual([true, false, true]);
		expect(isModelFile('a.glb')).toBe(true);
	});

	it('lists the extensions of a category and its sub-categories in table order', () => {
		expect(getExtensionsForCategory('audio - midi').slice(0, 3)).toEqual(['mid', 'midi', 'kar']);
		const audio = getExtensionsForCategory('audio');
		expect(audio).toHaveLength(21 + 27 + 13);
		expect(audio[0]).toBe('wav');
	});

	it('registerMimeType adds a dot, lower-cases and replaces', () => {
		registerMimeType('QRXTEST', 'application/x-qrxtest', 'document');
		expect(getFileInfo('a.qrxtest')).toEqual({ mime: 'application/x-qrxtest', category: 'document' });
		registerMimeType('.qrxtest', 'text/plain', 'plain text');
		expect(getFileInfo('b.QRXTEST').category).toBe('plain text');
	});

	it('CODE_FILE_EXTENSIONS is sorted and covers every code category', () => {
		expect([...CODE_FILE_EXTENSIONS]).toEqual([...CODE_FILE_EXTENSIONS].sort());
		expect(CODE_FILE_EXTENSIONS).toHaveLength(181 + 30 + 51 + 38);
		expect(CODE_FILE_EXTENSIONS).toContain('dockerfile');
	});
});
