import { afterEach, describe, expect, it, vi } from 'vitest';
import { keepScrollPosition } from './page-body-scroll';

let grow: (() => void) | null = null;
vi.stubGlobal(
	'ResizeObserver',
	class {
		constructor(cb: () => void) {
			grow = cb;
		}
		observe() {}
		disconnect() {
			grow = null;
		}
	}
);

function scrollable(el: HTMLElement, height: () => number) {
	el.style.overflowY = 'auto';
	Object.defineProperty(el, 'clientHeight', { value: 200 });
	Object.defineProperty(el, 'scrollHeight', { get: height });
}

/** A Page surface holding the body; the editor's own area scrolls when `own` is set. */
function page(own: boolean) {
	const surface = document.createElement('div');
	const content = document.createElement('div');
	const area = document.createElement('div');
	area.setAttribute('data-scrivet-scroll', '');
	content.appendChild(area);
	surface.appendChild(content);
	document.body.appendChild(surface);
	let height = 300;
	scrollable(surface, () => (own ? 200 : height));
	if (own) scrollable(area, () => height);
	const scroller = own ? area : surface;
	const scrollTo = (y: number) => {
		scroller.scrollTop = y;
		scroller.dispatchEvent(new Event('scroll'));
	};
	return { scroller, content, setHeight: (h: number) => (height = h), scrollTo };
}

afterEach(() => {
	document.body.replaceChildren();
	grow = null;
});

describe('the Page body keeps its scroll position', () => {
	it.each([
		['with the surface', false],
		["in the editor's own area", true]
	])('%s: the offset comes back once the blocks are tall enough, then each scroll is reported', (_name, own) => {
		const s = page(own);
		const report = vi.fn();
		keepScrollPosition(s.content, 400, report);
		expect(s.scroller.scrollTop).toBe(0);
		s.scrollTo(0);
		expect(report).not.toHaveBeenCalled();
		s.setHeight(1200);
		grow?.();
		expect(s.scroller.scrollTop).toBe(400);
		s.scrollTo(650);
		expect(report).toHaveBeenLastCalledWith(650);
	});

	it('gives the restore up when the person scrolls first, and stops at unmount', () => {
		const s = page(false);
		const report = vi.fn();
		const stop = keepScrollPosition(s.content, 400, report);
		s.scrollTo(50);
		expect(report).toHaveBeenLastCalledWith(50);
		s.setHeight(1200);
		grow?.();
		expect(s.scroller.scrollTop).toBe(50);
		stop();
		s.scrollTo(90);
		expect(report).toHaveBeenCalledTimes(1);
	});

	it('gives the restore up once the person types in the note', () => {
		const s = page(false);
		keepScrollPosition(s.content, 400, vi.fn());
		s.content.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
		s.setHeight(1200);
		grow?.();
		expect(s.scroller.scrollTop).toBe(0);
	});

	it('ignores other scrolling parts inside the note, such as a wide table', () => {
		const s = page(true);
		const report = vi.fn();
		keepScrollPosition(s.content, 0, report);
		const table = document.createElement('div');
		s.scroller.appendChild(table);
		table.dispatchEvent(new Event('scroll'));
		expect(report).not.toHaveBeenCalled();
	});
});
