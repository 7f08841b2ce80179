// Every surface whose text field takes focus once drawn holds the keys typed from the moment it is
// asked for: each is asked for here, keys are typed at the page, and its field then reads them.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { focusField, ModalManager } from 'brenmoor-ui';
import { CommandBarState } from 'brenmoor-ui/menu/command-bar.svelte';
import { ComboboxManager } from 'brenmoor-ui/menu/combobox.svelte';
import { EditSession } from '$lib/explorer/view-model/edit-session.svelte';
import { createGenerationCounter, PaneSearchService, type PaneSearchHost } from '$lib/explorer/search/pane-search-service.svelte';
import { modalExplorerDialogs } from '$lib/explorer/dialogs/open-dialogs';
import { PaneContext } from '$lib/layout/center/pane-context.svelte';
import { holdSecondaryChrome, releaseSecondaryChrome } from '$lib/core/secondary-chrome.svelte';
import { createModalAPI } from '$lib/plugins/api/modal-api';
import { openConnectToServer } from './command-host';
import { EditPropertyFlow, type EditPropertyPane } from '$lib/workspace/interface/values/edit-property-flow.svelte';
import type { PropertyDef } from '$lib/workspace/model/workspace-fields';

function searchService(): PaneSearchService {
	const host: PaneSearchHost = {
		invoke: vi.fn(async () => null) as PaneSearchHost['invoke'],
		panePath: () => '/f',
		panelOpen: () => true,
		requestViewValues: vi.fn(),
		syncColumnOverlay: vi.fn(),
		nextGeneration: createGenerationCounter(() => 0)
	};
	return new PaneSearchService(host);
}

// "Edit Property" on one file for a property of the given type.
function editProperty(type: string): void {
	const pane = { workspaceManager: { fileIdForPath: () => 'a', getPropertyValueByFileId: () => undefined }, toastError: () => {} } as unknown as EditPropertyPane;
	const property = { id: 'p1', name: 'P', type } as PropertyDef;
	new EditPropertyFlow().openValueEditor(pane, property, [{ path: '/f/a.txt', name: 'a.txt' }], { x: 0, y: 0 });
}

// Go to path on a pane whose path bars draw this many breadcrumbs.
const typedPathPane = (typedPathFields: number) => ({ typedPathRequest: 0, typedPathFields, typedPathPendingUntil: 0 }) as unknown as PaneContext;
const typedPath = (typedPathFields: number) => PaneContext.prototype.requestTypedPath.call(typedPathPane(typedPathFields));

const ignore = (p: Promise<unknown>) => void p.catch(() => {});

const surfaces: { name: string; ask: () => void }[] = [
	{ name: 'search panel (Ctrl+F, its button)', ask: () => searchService().resetToDefaults() },
	{ name: 'search field focus request', ask: () => searchService().requestFocus() },
	{ name: 'command bar', ask: () => new CommandBarState().open() },
	{ name: 'rename (F2, slow click)', ask: () => new EditSession().start('/f/a.txt', 'name') },
	{ name: 'new folder dialog', ask: () => ignore(modalExplorerDialogs({} as never).newFolder('/f')) },
	{ name: 'new file dialog', ask: () => ignore(modalExplorerDialogs({} as never).newFile('/f', 'txt', '')) },
	{ name: 'prompt dialog (Save search, …)', ask: () => ignore(new ModalManager().prompt({ title: 'Name' })) },
	{ name: 'a plug-in’s prompt', ask: () => ignore(createModalAPI().prompt({ title: 'Name' })) },
	{ name: 'typed path (Go to folder)', ask: () => typedPath(1) },
	{
		name: 'New saved view',
		ask: () =>
			ignore(
				PaneContext.prototype.openCreateSavedView.call({
					views: { savedViews: [] },
					currentPath: '/f',
					explorer: { viewManager: { viewMode: 'details' } }
				} as unknown as PaneContext)
			)
	},
	{
		name: 'Connect to Server (its flow loads when first opened)',
		ask: () => ignore(openConnectToServer({ bridge: { invoke: vi.fn() }, features: {}, center: null, inspectorExplorerPane: undefined } as never))
	},
	{ name: 'searchable picker', ask: () => new ComboboxManager().open({ options: [], onchange: () => {} }) },
	...['select', 'status', 'multi-select', 'tags', 'relation'].map((type) => ({ name: `Edit Property popover (${type})`, ask: () => editProperty(type) }))
];

afterEach(() => {
	window.dispatchEvent(new Event('pointerdown'));
	document.body.replaceChildren();
});

function typeAtPage(text: string): number {
	let reached = 0;
	for (const key of text) {
		const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
		document.body.dispatchEvent(event);
		if (!event.defaultPrevented) reached++;
	}
	return reached;
}

describe('surfaces whose field comes later keep what is typed', () => {
	it.each(surfaces)('$name', async ({ ask }) => {
		ask();
		expect(typeAtPage('report')).toBe(0);
		const input = document.createElement('input');
		document.body.append(input);
		focusField(input);
		await Promise.resolve();
		expect(input.value).toBe('report');
	});

	it.each([
		{ name: 'a property cell edit', ask: () => new EditSession().start('/f/a.txt', 'prop-1') },
		{ name: 'a picker without a search field', ask: () => new ComboboxManager().open({ options: [], onchange: () => {}, searchMode: 'none' }) },
		{ name: 'Edit Property popover on a date (a picker, no search field)', ask: () => editProperty('date') },
		{ name: 'typed path when the path bar draws no breadcrumb', ask: () => typedPath(0) }
	])('$name holds nothing (no text field takes the focus)', ({ ask }) => {
		ask();
		expect(typeAtPage('ab')).toBe(2);
	});

	it('typed path asked while the path bar is still to come: its first breadcrumb takes the request, its field the keys', async () => {
		holdSecondaryChrome();
		try {
			const pane = typedPathPane(0);
			PaneContext.prototype.requestTypedPath.call(pane);
			expect(typeAtPage('report')).toBe(0);
			expect(PaneContext.prototype.takePendingTypedPath.call(pane)).toBe(true);
			expect(PaneContext.prototype.takePendingTypedPath.call(pane)).toBe(false);
			const input = document.createElement('input');
			document.body.append(input);
			focusField(input);
			await Promise.resolve();
			expect(input.value).toBe('report');
		} finally {
			releaseSecondaryChrome();
			await new Promise((r) => setTimeout(r, 0));
			await new Promise((r) => setTimeout(r, 0));
		}
	});
});
