import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { SystemIcons } from 'brenmoor-ui';
import { createLayoutRuntime } from '../layout-runtime';
import { fakeRegistry } from '../testing/fakes';
import LayoutWorkbench from './LayoutWorkbench.svelte';
import type { LayoutViewRuntime } from './runtime';
import { holdSecondaryChrome, releaseSecondaryChrome } from '$lib/core/secondary-chrome.svelte';

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as never;

// jsdom has no Web Animations; each fake animation finishes after its duration.
const animations: { element: Element; duration: number }[] = [];
const realAnimate = Element.prototype.animate;
beforeAll(() => {
	Element.prototype.animate = function (this: Element, _frames: unknown, options?: number | KeyframeAnimationOptions) {
		const duration = Number(typeof options === 'number' ? options : (options?.duration ?? 0));
		const animation = { onfinish: null as null | (() => void), cancel() {}, currentTime: 0, playState: 'running', effect: null };
		animations.push({ element: this, duration });
		setTimeout(() => animation.onfinish?.(), duration);
		return animation as unknown as Animation;
	} as typeof Element.prototype.animate;
});
afterAll(() => {
	Element.prototype.animate = realAnimate;
});
afterEach(() => {
	cleanup();
	animations.length = 0;
});

async function workbench(extra: Partial<LayoutViewRuntime> = {}, prepare?: (runtime: ReturnType<typeof createLayoutRuntime>) => void) {
	const events = { emit: () => {}, on: () => ({ unsubscribe() {} }), requestLayoutSettled: vi.fn() };
	const runtime = createLayoutRuntime({
		invoke: (async () => null) as never,
		events,
		registry: fakeRegistry([{ id: 'quorex.module.navigator', name: 'Navigator', allowedPositions: ['left', 'right', 'bottom'] }]),
		storageReady: async () => {},
		systemPaths: () => ({ home: '/home/u' }),
		document: undefined
	});
	runtime.modules.init();
	await runtime.modules.ready();
	await runtime.layouts.restoreActive();
	prepare?.(runtime);
	const { container } = render(LayoutWorkbench, { runtime: runtime.view(extra) });
	await tick();
	// The deferred chrome's code, the first time a test asks for it, is in before the test looks.
	await vi.dynamicImportSettled();
	await new Promise((r) => setTimeout(r, 0));
	const transitions = () => events.requestLayoutSettled.mock.calls.filter(([reason]) => reason === 'panel-transition');
	return { runtime, container, transitions };
}

const dock = (container: HTMLElement, position: string) => container.querySelector(`[data-module-panel="${position}"]`);

describe('dock presentation', { timeout: 20_000 }, () => {
	it('slides a side dock out and in over 200 ms and asks for a settled layout at each end', async () => {
		const { runtime, container, transitions } = await workbench();
		expect(dock(container, 'left')).not.toBeNull();

		runtime.modules.setPanelCollapsed('left', true);
		await tick();
		expect(dock(container, 'left')).not.toBeNull();
		await vi.waitFor(() => expect(animations.some((a) => a.duration === 200)).toBe(true), { timeout: 5000 });
		expect(transitions()).toEqual([]);
		await vi.waitFor(() => expect(dock(container, 'left')).toBeNull(), { timeout: 5000 });
		expect(transitions()).toEqual([['panel-transition', ['left']]]);

		animations.length = 0;
		runtime.modules.setPanelCollapsed('left', false);
		await tick();
		await vi.waitFor(() => expect(transitions()).toHaveLength(2), { timeout: 5000 });
		expect(animations.some((a) => a.duration === 200 && a.element === dock(container, 'left'))).toBe(true);
	});

	it('shows and hides the bottom dock at once', async () => {
		const { runtime, container, transitions } = await workbench();
		runtime.modules.addModule('bottom', 'navigator');
		await tick();
		expect(dock(container, 'bottom')).not.toBeNull();
		runtime.modules.setPanelCollapsed('bottom', true);
		await tick();
		await new Promise((r) => setTimeout(r, 0));
		expect(dock(container, 'bottom')).toBeNull();
		expect(animations.filter((a) => a.duration > 0)).toEqual([]);
		expect(transitions()).toEqual([]);
	});
});

describe('window buttons and dock toggles', { timeout: 20_000 }, () => {
	const bridge = () => {
		const invokePlugin = vi.fn(async () => null);
		return { invokePlugin: invokePlugin as never, windowLabel: () => 'main', calls: invokePlugin };
	};

	it('sit in the right dock while it is open and move to the top-right tab bar when it is hidden', async () => {
		const b = bridge();
		const { runtime, container } = await workbench({ windowChrome: { platform: () => 'linux', bridge: b } });
		const rightDock = dock(container, 'right')!;
		const centerBar = container.querySelector('[data-center-tab-bar]')!;
		expect(rightDock.querySelector('[data-window-controls]')).not.toBeNull();
		expect(rightDock.querySelector('[data-panel-toggle="right"]')?.getAttribute('aria-label')).toBe('Hide Right Dock');
		expect(centerBar.querySelector('[data-window-controls]')).toBeNull();
		expect(centerBar.querySelector('[data-panel-toggle]')).toBeNull();

		runtime.modules.setPanelCollapsed('right', true);
		await vi.waitFor(() => expect(dock(container, 'right')).toBeNull(), { timeout: 5000 });
		const toggle = centerBar.querySelector('[data-panel-toggle="right"]')!;
		expect(toggle.getAttribute('aria-label')).toBe('Show Right Dock');
		expect(toggle.nextElementSibling?.getAttribute('role')).toBe('separator');
		expect(toggle.nextElementSibling?.nextElementSibling?.hasAttribute('data-window-controls')).toBe(true);

		await fireEvent.click(centerBar.querySelector('[aria-label="Minimize window"]')!);
		expect(b.calls).toHaveBeenCalledWith('window', 'minimize', { label: 'main' });

		await fireEvent.click(toggle);
		await tick();
		expect(runtime.modules.rightPanel.collapsed).toBe(false);
		expect(centerBar.querySelector('[data-panel-toggle]')).toBeNull();
	});

	it('offers the left toggle in the tab bar while the left dock is hidden, and no window buttons on macOS', async () => {
		const { runtime, container } = await workbench({ windowChrome: { platform: () => 'macos', bridge: bridge() } });
		expect(container.querySelector('[data-window-controls]')).toBeNull();
		runtime.modules.setPanelCollapsed('left', true);
		runtime.modules.setPanelCollapsed('right', true);
		await tick();
		const bar = container.querySelector('[data-center-tab-bar]')!;
		expect(bar.querySelector('[data-panel-toggle="left"]')?.getAttribute('aria-label')).toBe('Show Left Dock');
		expect(bar.querySelector('[data-panel-toggle="right"]')).not.toBeNull();
		expect(container.querySelector('[data-window-controls]')).toBeNull();
	});
});

describe('Explorer tab', { timeout: 20_000 }, () => {
	it('shows the folder identity, the full path as title and the cloud badge', async () => {
		const { container } = await workbench({
			folderSources: () => ({
				systemPaths: { home: '/home/u' },
				cloudLocations: [{ path: '/home', label: 'Dropbox', provider: 'Dropbox' }]
			})
		});
		const tab = container.querySelector('[data-center-tab]')!;
		expect(tab.querySelector('.center-tab__label')?.textContent).toBe('Home');
		expect(tab.querySelector('[data-tab-handle]')?.getAttribute('title')).toMatch(/\n\/home\/u$/);
		expect(tab.querySelector('[data-icon]')?.getAttribute('data-icon')).toBe(SystemIcons.home);
		expect(tab.querySelector('[data-cloud-badge]')?.getAttribute('data-cloud-badge')).toBe('Dropbox');
	});

	it('marks Explorer tabs as drop targets and shows the hovered one', async () => {
		const fileDrag = { isDragging: false, hovered: '', isTabDropTarget: (id: string) => fileDrag.hovered === id, isFileDrag: () => false, handleDocumentDragOver: vi.fn(), handleDocumentDrop: vi.fn() };
		const { container } = await workbench({ fileDrag });
		const tab = container.querySelector('[data-center-tab]')!;
		const tabId = tab.getAttribute('data-center-tab')!;
		expect(tab.getAttribute('data-tab-drop-target')).toBe(tabId);
		expect(tab.classList.contains('center-tab--file-drop')).toBe(false);
		await fireEvent.drop(tab);
		expect(fileDrag.handleDocumentDrop).not.toHaveBeenCalled();
	});
});

describe('first rows before the chrome', { timeout: 20_000 }, () => {
	it('mounts only the shown tab while the chrome is held, and the tab bar, the other tabs and the docks once it is released', async () => {
		holdSecondaryChrome();
		const { container } = await workbench({}, (runtime) => {
			runtime.ops.createTab('/home/u/b');
			runtime.ops.createTab('/home/u/c');
		});
		const surfaces = () => [...container.querySelectorAll('[data-center-surface]')];
		const filled = () => surfaces().filter((s) => s.childElementCount > 0).length;
		const leftDock = () => container.querySelector('[data-module-panel="left"] .module-panel__groups, [data-module-panel="left"] .module-panel__empty');
		expect(surfaces()).toHaveLength(3);
		expect(filled()).toBe(1);
		expect(container.querySelector('.center-tab-bar')).toBeNull();
		expect(container.querySelector('.center-tab-group__tab-bar-space')).not.toBeNull();
		expect(dock(container, 'left')).not.toBeNull();
		expect(leftDock()).toBeNull();
		releaseSecondaryChrome();
		await new Promise((r) => setTimeout(r, 5));
		await tick();
		expect(filled()).toBe(3);
		expect(container.querySelectorAll('.center-tab-bar [role="tab"], .center-tab-bar .center-tab').length).toBeGreaterThan(0);
		expect(container.querySelector('.center-tab-group__tab-bar-space')).toBeNull();
		expect(leftDock()).not.toBeNull();
	});
});
