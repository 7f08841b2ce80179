// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readToolStatus, toolView, updatesView, UPDATE_ERROR_NOTE, type UpdateState } from './updates-about.logic';

const idle: UpdateState = { available: false, version: null, checking: false, checked: false, downloading: false, progress: 0, error: null };

describe('media tool rows', () => {
	it.each([
		[
			'a system install found on PATH',
			{ available: true, path: '/usr/bin/exiftool', version: '12.57\n', bundled: false },
			{ versionTag: '12.57', source: 'Using system install (PATH)', sourceTooltip: '/usr/bin/exiftool' }
		],
		[
			'a bundled install',
			{ available: true, path: '/opt/quorex/ffmpeg', version: 'ffmpeg version 5.1.6\nbuilt with gcc', bundled: true },
			{ versionTag: 'ffmpeg version 5.1.6', source: 'Bundled with this install', sourceTooltip: null }
		],
		['a missing tool', { available: false, path: null, version: null, bundled: false }, { versionTag: null, source: null, sourceTooltip: null }]
	])('%s', (_name, status, expected) => {
		expect(toolView(status)).toEqual(expected);
	});

	it('reads anything but a status as not available', () => {
		expect(readToolStatus('oops')).toEqual({ available: false, path: null, version: null, bundled: false });
		expect(readToolStatus({ available: 'yes', path: 3 })).toEqual({ available: false, path: null, version: null, bundled: false });
	});
});

describe('updates rows', () => {
	it.each([
		['before any check', idle, { offer: null, latest: false, errorNote: null }],
		['after a check that found nothing', { ...idle, checked: true }, { offer: null, latest: true, errorNote: null }],
		['during the next check', { ...idle, checked: true, checking: true }, { offer: null, latest: false, errorNote: null }],
		[
			'with an update',
			{ ...idle, checked: true, available: true, version: '2.0.0' },
			{ offer: { description: 'Version 2.0.0 is ready to install.', button: 'Install & restart' }, latest: false, errorNote: null }
		],
		[
			'while it downloads',
			{ ...idle, checked: true, available: true, version: '2.0.0', downloading: true, progress: 40 },
			{ offer: { description: 'Version 2.0.0 is ready to install.', button: 'Installing 40%' }, latest: false, errorNote: null }
		],
		['after a failed check', { ...idle, checked: true, error: 'offline', errorSource: 'check' }, { offer: null, latest: false, errorNote: UPDATE_ERROR_NOTE }]
	] as const)('%s', (_name, state, expected) => {
		expect(updatesView('1.4.0', state)).toMatchObject(expected);
	});

	it("shows the shell's refusal of an install under the note, and '-' for an unknown version", () => {
		const refusal = 'Installing updates is not supported on this system; download the new version from the project page';
		const view = updatesView('', { ...idle, available: true, version: '2.0.0', error: refusal, errorSource: 'install' });
		expect([view.currentVersion, view.errorNote, view.installError]).toEqual(['-', UPDATE_ERROR_NOTE, refusal]);
		expect(updatesView('1.4.0', { ...idle, error: 'offline', errorSource: 'check' }).installError).toBeNull();
		expect(updatesView('1.4.0', idle).currentVersion).toBe('v1.4.0');
	});
});
