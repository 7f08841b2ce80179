// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PreviewProvider } from '$lib/plugins/types';
import { makeFileEntry } from '../file-entry';
import {
	computeEffectiveOpenWithPreference,
	DEFAULT_AUDIO_PROVIDER_ID,
	preferenceForPrimaryOpen,
	resolvePrimaryOpenAction,
	toDoubleClickAction,
	type OpenableFile,
	type PrimaryOpenAction
} from './primary-open';

const surface = {} as PreviewProvider['surface'];
const markdown: PreviewProvider = { type: 'preview', id: 'quorex.markdown', name: 'Markdown', extensions: ['md'], surface, destinations: { pageTab: true }, overridesDoubleClick: true };
const images: PreviewProvider = { type: 'preview', id: 'quorex.image', name: 'Images', extensions: ['png'], surface, destinations: { pageTab: true } };
const embedOnly: PreviewProvider = { type: 'preview', id: 'acme.embed', name: 'Embed', extensions: ['txt'] };
const audio: PreviewProvider = { type: 'preview', id: 'acme.audio', name: 'Audio', extensions: ['flac'] };
const installed = [markdown, images, embedOnly, audio];

const forFile = (file: OpenableFile) => installed.find((p) => p.extensions?.includes(file.name.split('.').pop()!.toLowerCase()));
const byId = (id: string) => installed.find((p) => p.id === id);
const resolve = (file: OpenableFile, overrides: Record<string, string> = {}) => resolvePrimaryOpenAction(file, overrides, forFile, byId);
const file = (name: string) => makeFileEntry(name, '/d/' + name);
const folder = (name: string) => makeFileEntry(name, '/d/' + name, { is_dir: true });

describe('the primary open decision', () => {
	it.each<[string, OpenableFile, Record<string, string>, PrimaryOpenAction]>([
		['a folder navigates whatever its name looks like', folder('photos.md'), { md: 'system' }, { type: 'navigate' }],
		['".." navigates', folder('..'), {}, { type: 'navigate' }],
		['"system" beats a preview that claims the double-click', file('Notes.MD'), { md: 'system' }, { type: 'system' }],
		['a preview that claims the double-click', file('Notes.md'), {}, { type: 'preview', providerId: 'quorex.markdown' }],
		['a page-tab preview that does not claim it', file('a.png'), {}, { type: 'system' }],
		['an application preference', file('a.md'), { md: 'app:/apps/ed.desktop' }, { type: 'app', appBundlePath: '/apps/ed.desktop' }],
		['a plug-in preference for a page-tab provider', file('a.png'), { png: 'plugin:quorex.image' }, { type: 'preview', providerId: 'quorex.image' }],
		['a plug-in preference for an embed-only provider', file('a.txt'), { txt: 'plugin:acme.embed' }, { type: 'system' }],
		['a missing provider falls through to the preview', file('a.md'), { md: 'plugin:gone' }, { type: 'preview', providerId: 'quorex.markdown' }],
		['a missing provider falls through to the audio player', file('a.mp3'), { mp3: 'plugin:gone' }, { type: 'audio', providerId: DEFAULT_AUDIO_PROVIDER_ID }],
		['a missing provider falls through to the system', file('a.txt'), { txt: 'plugin:gone' }, { type: 'system' }],
		['audio plays with its provider', file('song.flac'), {}, { type: 'audio', providerId: 'acme.audio' }],
		['a plug-in preference on audio plays with that provider', file('song.flac'), { flac: 'plugin:quorex.image' }, { type: 'audio', providerId: 'quorex.image' }],
		['a name like an Object member is no override', file('a.constructor'), {}, { type: 'system' }],
		['a file without extension', file('Makefile'), {}, { type: 'system' }]
	])('%s', (_, entry, overrides, action) => expect(resolve(entry, overrides)).toEqual(action));

	it('names the preference of an action and folds "app" into "system" for the older action', () => {
		expect(preferenceForPrimaryOpen({ type: 'preview', providerId: 'p' })).toBe('plugin:p');
		expect(preferenceForPrimaryOpen({ type: 'system' })).toBe('system');
		expect(toDoubleClickAction({ type: 'app', appBundlePath: '/a' })).toBe('system');
		expect(computeEffectiveOpenWithPreference(file('a.md'), forFile)).toBe('plugin:quorex.markdown');
		expect(computeEffectiveOpenWithPreference(file('a.mp3'), forFile)).toBe('system');
		expect(computeEffectiveOpenWithPreference(file('a.png'), forFile)).toBe('system');
	});
});
