import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/svelte';
import { makeFileEntry, type FileEntry } from '$lib/explorer/file-entry';
import { getProviderRegistries } from '$lib/plugins/registries';
import { previewSessionRegistry } from './preview-session-registry';
import PreviewModule from './PreviewModule.svelte';
import PageTabFileMode from './PageTabFileMode.svelte';
import FakeSurface from './testing/FakeSurface.svelte';

vi.mock('$lib/metadata/PreviewMetadataPanel.svelte', async () => ({ default: (await import('./testing/MetadataPanelStub.svelte')).default }));

const previews = getProviderRegistries().previews;
const notes = makeFileEntry('notes.txt', '/w/notes.txt');
const photos = makeFileEntry('Photos', '/w/Photos', { is_dir: true });
const other = makeFileEntry('b.txt', '/w/b.txt');

/** A pane as the File panel reads it: its visible rows, its selection and its view mode. */
const pane = (selected: FileEntry[], viewMode = 'details') =>
	({ explorer: { viewManager: { sortedFiles: [notes, photos, other], selectedPaths: selected.map((f) => f.path) } }, view: { viewMode } }) as never;

function registerText() {
	previews.register(
		{ type: 'preview', id: 'test.text.preview', name: 'Text Preview', extensions: ['txt'], surface: FakeSurface, destinations: { pageTab: true } },
		{ pluginId: 'test.text' }
	);
}

afterEach(() => {
	cleanup();
	previews.unregister('test.text.preview');
	previewSessionRegistry.clear();
});

describe('the File panel', () => {
	it.each([
		['nothing is selected', [], 'No file selected', 'Select a file to view details'],
		['two entries are selected', [notes, other], '2 items selected', 'Select one file to view its details']
	])('asks for a selection when %s', (_what, selected, title, description) => {
		render(PreviewModule, { pane: pane(selected) });
		expect(screen.getByText(title)).toBeTruthy();
		expect(screen.getByText(description)).toBeTruthy();
	});

	it('shows the metadata panel above the surface of the selected file', async () => {
		registerText();
		const { container } = render(PreviewModule, { pane: pane([notes]) });
		expect((await screen.findByTestId('surface')).textContent).toBe('notes.txt in module with no session');
		const order = [...container.querySelectorAll('[data-metadata-panel], [data-destination]')].map((e) =>
			e.hasAttribute('data-metadata-panel') ? 'metadata' : 'surface'
		);
		expect(order).toEqual(['metadata', 'surface']);
	});

	it('shows the file-type icon and "No preview available" when no provider draws the entry', () => {
		registerText();
		const { container } = render(PreviewModule, { pane: pane([photos]) });
		expect(screen.getByText('No preview available')).toBeTruthy();
		expect(container.querySelector('.preview-module__none svg, .preview-module__none [data-icon], .preview-module__none span')).toBeTruthy();
	});

	it('points to the Gallery stage in the Gallery view', () => {
		render(PreviewModule, { pane: pane([notes], 'gallery') });
		expect(screen.getByText('Show in Gallery')).toBeTruthy();
		expect(screen.getByText('The selected file is shown in Gallery view')).toBeTruthy();
	});

	it('draws a shown file with a provider that starts after it was shown, and lets it go when the provider stops', async () => {
		render(PreviewModule, { pane: pane([notes]) });
		expect(screen.getByText('No preview available')).toBeTruthy();
		registerText();
		expect(await screen.findByText('notes.txt in module with no session')).toBeTruthy();
		previews.unregister('test.text.preview');
		expect(await screen.findByText('No preview available')).toBeTruthy();
	});

	it('follows the selection to another file', async () => {
		registerText();
		const view = render(PreviewModule, { pane: pane([notes]) });
		await screen.findByText('notes.txt in module with no session');
		await view.rerender({ pane: pane([other]) });
		expect(await screen.findByText('b.txt in module with no session')).toBeTruthy();
	});
});

describe('the Page tab in File mode', () => {
	const instance = (state: object) => ({ id: 'tab-1', state });

	it('shows the page surface of the tab provider below the metadata', async () => {
		registerText();
		render(PageTabFileMode, { moduleInstance: instance({ subjectPath: '/w/notes.txt', previewProviderId: 'test.text.preview' }) });
		expect((await screen.findByTestId('surface')).textContent).toBe('notes.txt in page with no session');
	});

	it('says when the file type cannot be shown', () => {
		render(PageTabFileMode, { moduleInstance: instance({ subjectPath: '/w/data.qqq' }) });
		expect(screen.getByText('This file type cannot be shown in File mode.')).toBeTruthy();
	});
});
