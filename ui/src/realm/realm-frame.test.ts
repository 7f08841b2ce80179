import { describe, expect, it } from 'vitest';
import * as frame from './realm-frame';
import * as host from '$lib/plugins/api/files-api';

describe('the frame’s path helpers', () => {
	it.each([['/home/ada/notes.TXT'], ['/home/ada/'], ['/'], ['notes'], ['C:\\Users\\ada\\a.tar.gz'], ['.bashrc'], ['']])('answer as the host’s do for %j', (path) => {
		expect(frame.getBasename(path)).toBe(host.getBasename(path));
		expect(frame.getDirname(path)).toBe(host.getDirname(path));
		expect(frame.getExtension(path)).toBe(host.getExtension(path));
	});
	it.each([
		[['/home/ada', 'notes', 'a.txt']],
		[['/home/ada/', '/notes/']],
		[['', 'a']],
		[['C:\\Users', 'ada']],
		[['/']]
	])('join %j as the host does', (parts) => {
		expect(frame.joinPath(...parts)).toBe(host.joinPath(...parts));
	});
});
