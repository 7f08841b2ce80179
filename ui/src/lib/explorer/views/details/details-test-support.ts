// Mounting the Details view on a real pane in jsdom, with the kit's context menu host.
import { fireEvent, render } from '@testing-library/svelte';
import { vi } from 'vitest';
import { flushSync, tick } from 'svelte';
import { CONTEXT_MENU_CONTEXT, ContextMenuHost, ContextMenuManager } from 'brenmoor-ui';
import { TabContext } from '$lib/layout/center/tab-context.svelte';
import { makeFileEntry, type FileEntry } from '../../file-entry';
import { ExplorerRuntime, type ExplorerPane, type ExplorerRuntimeOptions } from '../../pane/explorer-pane.svelte';
import DetailsView from './DetailsView.svelte';

export const entry = (i: number): FileEntry => {
	const name = `file-${String(i).padStart(6, '0')}.txt`;
	return makeFileEntry(name, `/big/${name}`, { size: (i * 7919) % 100_000 });
};

export async function paneWith(entries: FileEntry[], options: Partial<ExplorerRuntimeOptions> = {}): Promise<ExplorerPane> {
	const runtime = new ExplorerRuntime({
		bridge: {
			invoke: async <T,>(name: string, args: Record<string, unknown> = {}) =>
				(name === 'open_directory_cmd' ? { path: args.path, entries, revision: { filesystemGeneration: 1 }, folderUnavailable: false } : null) as T,
			listen: async () => () => {},
			toastError: () => {}
		},
		...options
	});
	const tab = new TabContext({ environment: { directoryRuntime: runtime.tabRuntime, pane: { createExplorer: (p) => runtime.createPane(p) } } });
	tab.directoryHost.onTabActivated();
	await tab.pane!.navigation.navigateTo('/big');
	return tab.pane!.explorer as ExplorerPane;
}

/** The view with a menu host beside it, as the shell mounts them. */
export function renderDetails(explorer: ExplorerPane) {
	const menus = new ContextMenuManager();
	render(ContextMenuHost, { props: { api: menus } });
	const view = render(DetailsView, { props: { explorer }, context: new Map([[CONTEXT_MENU_CONTEXT, menus]]) });
	return { menus, ...view };
}

export async function settle() {
	flushSync();
	await tick();
	await tick();
}

/** Clicks a column's header and waits for its menu, whose code comes with the first one opened. */
export async function openColumnMenu(container: HTMLElement, columnId: string) {
	await fireEvent.click(container.querySelector(`[role="columnheader"][data-column-id="${columnId}"]`)!);
	await vi.waitFor(() => {
		if (!document.querySelector('[role="menu"]')) throw new Error('the column menu has not opened');
	}, { timeout: 10_000 });
	await settle();
}

/** The open menu's rows by their item ids, per panel. */
export const menuKeys = (depth = 0) =>
	[...document.querySelectorAll(`[role="menu"][data-menu-depth="${depth}"] [data-menu-key]`)].map((r) => (r as HTMLElement).dataset.menuKey);

export const menuRow = (key: string) => document.querySelector(`[data-menu-key="${key}"]`) as HTMLElement;

/**
 * jsdom has no layout; the view only needs the observer to exist. Called by each file: files share a
 * worker whose globals are put back after each file, while this module stays loaded.
 */
export function stubResizeObserver(): void {
	globalThis.ResizeObserver ??= class {
		observe() {}
		unobserve() {}
		disconnect() {}
	} as unknown as typeof ResizeObserver;
}
