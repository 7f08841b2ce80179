import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { makeFileEntry } from '$lib/explorer/file-entry';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { PreviewSession } from '$lib/plugins/types';
import { previewSessionRegistry } from './preview-session-registry';
import PreviewModule, { GONE_FILE_HOLD_MS } from './PreviewModule.svelte';
import { noteSubjectRenamed } from '$lib/core/subject-key';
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

describe('the File panel when its file leaves the listing while still selected', () => {
	it.each([
		['renamed by another program (the rows move before the rename is heard)', 'renamed', 'b.hello in module with no session'],
		['deleted by another program', 'deleted', null],
		['deselected', 'deselected', null]
	] as const)('%s', async (_, change, after) => {
		previews.register({ type: 'preview', id: 'test.plain.preview', name: 'Plain', categories: ['unknown'], surface: FakeSurface }, { pluginId: 'test.plain' });
		const dir = `/gone-${change}`;
		const a = makeFileEntry('a.hello', `${dir}/a.hello`);
		const b = makeFileEntry('b.hello', `${dir}/b.hello`);
		const view = $state({ sortedFiles: [a], selectedPaths: [a.path] });
		const pane = { explorer: { viewManager: view }, view: { viewMode: 'details' } } as never;
		render(PreviewModule, { pane });
		const surface = await screen.findByTestId('surface');
		if (change === 'deselected') view.selectedPaths = [];
		else view.sortedFiles = [b];
		flushSync();
		if (change === 'deselected') {
			expect(screen.queryByTestId('surface')).toBeNull();
			return;
		}
		expect(screen.getByTestId('surface')).toBe(surface);
		if (change === 'renamed') {
			noteSubjectRenamed(a.path, b.path);
			view.selectedPaths = [b.path];
			flushSync();
			expect(screen.getByTestId('surface')).toBe(surface);
			expect(surface.textContent).toBe(after);
		} else {
			await new Promise((r) => setTimeout(r, GONE_FILE_HOLD_MS + 50));
			flushSync();
			expect(screen.queryByTestId('surface')).toBeNull();
			expect(screen.getByText('No file selected')).toBeTruthy();
		}
	});
});
