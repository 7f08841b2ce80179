import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ExternalComponentAdapter from './ExternalComponentAdapter.svelte';
import { windowDragRegion } from './window-drag';
import { configureKitPlatform, resetKitPlatform } from './platform';

afterEach(cleanup);

describe('ExternalComponentAdapter', () => {
	it('creates, updates and destroys the plug-in object, swallowing its errors', async () => {
		const update = vi.fn(() => {
			throw new Error('plug-in bug');
		});
		const destroy = vi.fn();
		const create = vi.fn((el: HTMLElement, props: Record<string, unknown>) => {
			el.textContent = String(props.n);
			return { update, destroy };
		});
		const component = { create };
		const view = render(ExternalComponentAdapter, { props: { component, props: { n: 1 } } });
		expect(create).toHaveBeenCalledOnce();
		expect(view.container.textContent).toBe('1');
		await view.rerender({ props: { component, props: { n: 2 } } });
		flushSync();
		expect(update).toHaveBeenLastCalledWith({ n: 2 });
		expect(create).toHaveBeenCalledOnce();
		view.unmount();
		expect(destroy).toHaveBeenCalledOnce();
	});

	it('ignores values that are not plug-in objects and a create that throws', () => {
		expect(() => render(ExternalComponentAdapter, { props: { component: 'nope' } })).not.toThrow();
		const create = () => {
			throw new Error('x');
		};
		expect(() => render(ExternalComponentAdapter, { props: { component: { create } } }).unmount()).not.toThrow();
	});
});

describe('windowDragRegion', () => {
	it('starts a window move only for main-button presses outside controls', () => {
		const startWindowDrag = vi.fn();
		configureKitPlatform({ startWindowDrag, isMac: () => false });
		const bar = document.createElement('div');
		bar.innerHTML = '<span id="s">title</span><button id="b">x</button>';
		document.body.append(bar);
		const off = windowDragRegion(bar) as () => void;
		bar.querySelector('#b')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
		bar.querySelector('#s')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 2 }));
		expect(startWindowDrag).not.toHaveBeenCalled();
		bar.querySelector('#s')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
		expect(startWindowDrag).toHaveBeenCalledOnce();
		off();
		bar.remove();
		resetKitPlatform();
	});
});
