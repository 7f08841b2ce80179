// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { getExtensionFromFilename, normalizeExtension, parseOpenWithOverrides, parseOpenWithPreference } from './open-with-preference';

describe('open-with preferences', () => {
	it.each([
		['Notes.MD', 'md'],
		['archive.tar.gz', 'gz'],
		['README', ''],
		['.bashrc', 'bashrc'],
		['trailing.', '']
	])('the extension of %s is "%s"', (name, ext) => expect(getExtensionFromFilename(name)).toBe(ext));

	it.each([
		['.PNG', 'png'],
		['..x', '.x'],
		['md', 'md']
	])('normalises %s to %s', (raw, ext) => expect(normalizeExtension(raw)).toBe(ext));

	it.each([
		['system', 'system'],
		['plugin:quorex.markdown', 'plugin:quorex.markdown'],
		['app:/usr/share/applications/gedit.desktop', 'app:/usr/share/applications/gedit.desktop'],
		['plugin:', null],
		['app:', null],
		['default', null],
		['preview', null],
		['bogus', null],
		[7, null]
	])('reads the stored value %j as %j', (raw, parsed) => expect(parseOpenWithPreference(raw)).toBe(parsed));

	it('keeps valid overrides by normalised extension, migrates "preview" and drops the rest', () => {
		const migrate = (ext: string) => (ext === 'md' ? 'quorex.markdown' : null);
		const stored = {
			'.MD': 'preview',
			txt: 'preview',
			sh: 'system',
			png: 'default',
			jpg: 'plugin:',
			gif: 'plugin:acme.gif',
			odt: 'app:/apps/writer.desktop',
			x: 'bogus'
		};
		expect(parseOpenWithOverrides(stored, migrate)).toEqual({
			md: 'plugin:quorex.markdown',
			sh: 'system',
			gif: 'plugin:acme.gif',
			odt: 'app:/apps/writer.desktop'
		});
	});
});
