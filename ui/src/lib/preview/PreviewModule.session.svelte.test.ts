import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { makeFileEntry } from '$lib/explorer/file-entry';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { PreviewSession } from '$lib/plugins/types';
import { previewSessionRegistry } from './preview-session-registry';
import PreviewModule from './PreviewModule.svelte';
import FakeSurface from './testing/FakeSurface.svelte';

vi.mock('$lib/metadata/PreviewMetadataPanel.svelte', async () => ({ default: (await import('./testing/MetadataPanelStub.svelte')).default }));

const previews = getProviderRegistries().previews;
const notes = makeFileEntry('notes.hello', '/w/notes.hello');

afterEach(() => {
	cleanup();
	previews.unregister('test.plain.preview');
	previews.unregister('test.late.preview');
	previewSessionRegistry.clear();
});

describe('the File panel when the chosen preview changes for the same file', () => {
	it('makes the session of the provider that now draws it', async () => {
		// A provider whose test answers later, as a plug-in frame's does.
		const claims = $state({ now: false });
		const createSession = vi.fn(() => ({ label: 'the late session' }) as PreviewSession);
		previews.register({ type: 'preview', id: 'test.plain.preview', name: 'Plain', categories: ['unknown'], surface: FakeSurface }, { pluginId: 'test.plain' });
		previews.register(
			{ type: 'preview', id: 'test.late.preview', name: 'Late', priority: 50, canHandle: () => claims.now, surface: FakeSurface, createSession },
			{ pluginId: 'test.late' }
		);
		const pane = { explorer: { viewManager: { sortedFiles: [notes], selectedPaths: [notes.path] } }, view: { viewMode: 'details' } } as never;
		render(PreviewModule, { pane });
		expect((await screen.findByTestId('surface')).textContent).toBe('notes.hello in module with no session');
		claims.now = true;
		flushSync();
		await vi.waitFor(() => expect(screen.getByTestId('surface').textContent).toBe('notes.hello in module with the late session'));
		expect(createSession).toHaveBeenCalledTimes(1);
	});
});
