import { cleanup } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import { NO_WORKSPACE } from '$lib/workspace/model/workspace-fields';
import { entry, paneWith, renderDetails, settle, stubResizeObserver } from './details-test-support';

// Each ask of a lazily drawn component's code, as it is made.
const asked = vi.hoisted(() => [] as string[]);
vi.mock('$lib/preview/lazy/lazy-component', async (original) => {
	const real = await original<typeof import('$lib/preview/lazy/lazy-component')>();
	return {
		...real,
		lazyComponent: ((load, options) => {
			const component = real.lazyComponent(load, options);
			const preload = component.preload;
			return Object.assign(component, { preload: () => (asked.push(String(load)), preload()) });
		}) as typeof real.lazyComponent
	};
});

stubResizeObserver();

afterEach(() => {
	cleanup();
	document.body.innerHTML = '';
	asked.length = 0;
});

const afterFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** The pane with a Workspace bound; `inWorkspace` false: a plain folder. */
async function workspacePane(count: number, inWorkspace = true): Promise<ExplorerPane> {
	const pane = await paneWith(Array.from({ length: count }, (_, i) => entry(i)));
	const workspace = { ...NO_WORKSPACE, isInWorkspace: inWorkspace };
	return new Proxy(pane, {
		get: (target, key) => {
			if (key === 'workspace') return () => workspace;
			const v = Reflect.get(target, key, target);
			return typeof v === 'function' ? v.bind(target) : v;
		}
	}) as ExplorerPane;
}

const propertyCodeAsks = () => asked.filter((load) => load.includes('PropertyValueCell') || load.includes('OptionChips'));

describe('the property editors\' code of a Workspace Folder in Details', () => {
	it('is asked for once, after the frame that draws the first rows, and not for a plain folder', async () => {
		const { container } = renderDetails(await workspacePane(40));
		await settle();
		expect(container.querySelectorAll('[role="row"][data-path]').length).toBeGreaterThan(0);
		// The rows' own frame does not load the editors.
		expect(propertyCodeAsks()).toEqual([]);
		await afterFrame();
		expect(propertyCodeAsks()).toHaveLength(2);
		// Scrolled, the rows are drawn again without asking again.
		const body = container.querySelector('.details__scroll, [role="grid"]') as HTMLElement;
		body.scrollTop = 400;
		body.dispatchEvent(new Event('scroll'));
		await tick();
		await afterFrame();
		expect(propertyCodeAsks()).toHaveLength(2);
		cleanup();
		asked.length = 0;
		renderDetails(await workspacePane(40, false));
		await settle();
		await afterFrame();
		expect(propertyCodeAsks()).toEqual([]);
	});

	it('waits for the first rows of an empty Workspace Folder', async () => {
		const { container } = renderDetails(await workspacePane(0));
		await settle();
		await afterFrame();
		expect(container.querySelectorAll('[role="row"][data-path]').length).toBe(0);
		expect(propertyCodeAsks()).toEqual([]);
	});
});
