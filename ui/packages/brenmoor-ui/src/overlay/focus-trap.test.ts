import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFocusTrap } from './focus-trap';

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
const tab = (shiftKey = false) => {
	const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
	(document.activeElement ?? document.body).dispatchEvent(event);
	return event;
};

let container: HTMLElement;
let outside: HTMLButtonElement;

beforeEach(() => {
	// jsdom lays nothing out; count elements outside [hidden] as laid out.
	vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(function (this: Element) {
		return (this.closest('[hidden]') ? [] : [{}]) as unknown as DOMRectList;
	});
	document.body.innerHTML = `
		<button id="outside">outside</button>
		<div id="trap">
			<button id="a">a</button>
			<button id="off" disabled>off</button>
			<span hidden><input id="hidden" /></span>
			<input id="b" />
			<a id="plain">no href</a>
			<div id="c" tabindex="0">c</div>
		</div>`;
	container = document.getElementById('trap')!;
	outside = document.getElementById('outside') as HTMLButtonElement;
	outside.focus();
});
afterEach(() => {
	vi.restoreAllMocks();
	document.body.replaceChildren();
});

const id = () => document.activeElement?.id;

describe('createFocusTrap', () => {
	it('lets the latest trap keep focus: a menu over a dialog, then the dialog again', () => {
		const menu = document.createElement('div');
		menu.innerHTML = '<button id="item">item</button>';
		document.body.append(menu);
		const dialog = createFocusTrap({ autoFocus: false });
		const dialogHandle = dialog.action(container);
		const menuTrap = createFocusTrap({ autoFocus: false, returnFocusOnDeactivate: false });
		const menuHandle = menuTrap.action(menu);
		document.getElementById('item')!.focus();
		expect(id()).toBe('item');
		menuHandle.destroy?.();
		outside.focus();
		expect(id()).toBe('a');
		dialogHandle.destroy?.();
	});

	it('focuses the first element in the next frame and wraps Tab at both ends', async () => {
		const trap = createFocusTrap();
		const handle = trap.action(container);
		expect(trap.active).toBe(true);
		await frame();
		expect(id()).toBe('a');

		document.getElementById('c')!.focus();
		expect(tab().defaultPrevented).toBe(true);
		expect(id()).toBe('a');
		tab(true);
		expect(id()).toBe('c');
		document.getElementById('b')!.focus();
		expect(tab().defaultPrevented).toBe(false);
		handle?.destroy?.();
	});

	it('pulls focus that leaves the container back to the first element', () => {
		const trap = createFocusTrap({ autoFocus: false });
		const handle = trap.action(container);
		document.getElementById('b')!.focus();
		outside.focus();
		expect(id()).toBe('a');
		handle?.destroy?.();
	});

	it('does nothing on Tab without focusable elements', () => {
		container.innerHTML = '<span>text</span>';
		const trap = createFocusTrap({ autoFocus: false });
		const handle = trap.action(container);
		expect(tab().defaultPrevented).toBe(true);
		handle?.destroy?.();
	});

	it('stops on Escape when asked, calls onEscape and restores focus', async () => {
		const onEscape = vi.fn();
		const trap = createFocusTrap({ escapeDeactivates: true, onEscape });
		trap.action(container);
		await frame();
		const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
		const later = vi.fn();
		document.addEventListener('keydown', later);
		document.activeElement!.dispatchEvent(event);
		document.removeEventListener('keydown', later);
		expect(onEscape).toHaveBeenCalledTimes(1);
		expect(later).not.toHaveBeenCalled();
		expect(trap.active).toBe(false);
		expect(id()).toBe('outside');
	});

	it('lets Escape through by default', async () => {
		const trap = createFocusTrap();
		const handle = trap.action(container);
		const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
		outside.dispatchEvent(event);
		expect(event.defaultPrevented).toBe(false);
		expect(trap.active).toBe(true);
		handle?.destroy?.();
	});

	it('turning enabled off keeps focus where it is; removing the container restores it', async () => {
		const trap = createFocusTrap();
		const handle = trap.action(container, { enabled: true })!;
		await frame();
		handle.update!({ enabled: false });
		expect(trap.active).toBe(false);
		expect(id()).toBe('a');

		handle.update!({ enabled: true });
		await frame();
		handle.destroy!();
		expect(id()).toBe('a');
	});

	it('restores the element focused before the first activation', async () => {
		const trap = createFocusTrap();
		const handle = trap.action(container)!;
		await frame();
		handle.destroy!();
		expect(id()).toBe('outside');
	});

	it.each([
		['inside the dialog', 'outside', () => document.getElementById('b')!.focus()],
		['nowhere, its field gone', 'outside', () => document.getElementById('b')!.remove()],
		// Its content goes first as it fades out: nothing pulls the focus back.
		['on a field outside it the person pressed as it faded out', 'later', () => (container.replaceChildren(), document.getElementById('later')!.focus())]
	])('removed with the focus %s, it leaves the focus on #%s', async (_case, expected, move) => {
		document.body.insertAdjacentHTML('beforeend', '<input id="later" />');
		const trap = createFocusTrap();
		const handle = trap.action(container)!;
		await frame();
		move();
		handle.destroy!();
		expect(id()).toBe(expected);
	});

	describe('when the opener is gone', () => {
		function pane() {
			const wrapper = document.createElement('div');
			wrapper.innerHTML = `
				<div class="bar"><span><input id="field" /></span></div>
				<div id="files" tabindex="0" data-focus-fallback='[role="grid"]'>
					<div id="grid" role="grid" tabindex="0"><div id="row" role="row" tabindex="-1">row</div></div>
				</div>`;
			document.body.prepend(wrapper);
			return wrapper;
		}

		it.each([
			['a row removed before the dialog closes', 'row', 'grid'],
			['a field removed with its bar part', 'field', 'grid']
		])('%s sends focus to the pane grid', async (_case, opener, expected) => {
			pane();
			document.getElementById(opener)!.focus();
			const trap = createFocusTrap();
			const handle = trap.action(container)!;
			await frame();
			const gone = document.getElementById(opener)!;
			(opener === 'field' ? gone.parentElement! : gone).remove();
			handle.destroy!();
			expect(id()).toBe(expected);
		});

		it('a row removed just after the dialog closed still sends focus to the grid', async () => {
			pane();
			document.getElementById('row')!.focus();
			const trap = createFocusTrap();
			const handle = trap.action(container)!;
			await frame();
			handle.destroy!();
			expect(id()).toBe('row');
			document.getElementById('row')!.remove();
			await vi.waitFor(() => expect(id()).toBe('grid'));
		});

		it('without a fallback the focus is left alone', async () => {
			const lone = document.createElement('button');
			document.body.append(lone);
			lone.focus();
			const trap = createFocusTrap();
			const handle = trap.action(container)!;
			await frame();
			lone.remove();
			expect(() => handle.destroy!()).not.toThrow();
		});
	});
});
