import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import Icon from './Icon.svelte';
import { iconRegistry } from './registry.svelte';

afterEach(() => cleanup());

describe('Icon', () => {
	it('draws a registered glyph offline, and a placeholder that appears once its set registers', () => {
		const view = render(Icon, { props: { icon: 'qrxtest:dot', size: 20 } });
		expect(view.container.querySelector('svg')).toBeNull();
		expect(view.container.querySelector('[data-icon="qrxtest:dot"]')).not.toBeNull();
		iconRegistry.add({ prefix: 'qrxtest', width: 24, height: 24, icons: { dot: { body: '<circle cx="12" cy="12" r="4"/>' } } });
		flushSync();
		const svg = view.container.querySelector('svg')!;
		expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
		expect(svg.getAttribute('width')).toBe('20px');
		expect(svg.querySelector('circle')).not.toBeNull();
	});

	it('gives every drawing of a coloured glyph its own element ids', () => {
		iconRegistry.add({
			prefix: 'qrxgrad',
			icons: { g: { body: '<defs><linearGradient id="a"/></defs><path fill="url(#a)"/>' } }
		});
		const one = render(Icon, { props: { icon: 'qrxgrad:g' } });
		const two = render(Icon, { props: { icon: 'qrxgrad:g' } });
		const idOf = (c: HTMLElement) => c.querySelector('linearGradient')!.id;
		expect(idOf(one.container)).not.toBe(idOf(two.container));
		expect(one.container.querySelector('path')!.getAttribute('fill')).toBe(`url(#${idOf(one.container)})`);
	});

	it('draws each use of a glyph with its own nodes, follows a changed icon, and keeps passed attributes', () => {
		iconRegistry.add({
			prefix: 'qrxsame',
			width: 16,
			height: 16,
			icons: { a: { body: '<path d="M1 1h4"/>' }, b: { body: '<rect width="3" height="3"/>' } }
		});
		const one = render(Icon, { props: { icon: 'qrxsame:a' } });
		const two = render(Icon, { props: { icon: 'qrxsame:a', style: 'color: red', 'data-x': '1' } });
		const pathOf = (c: HTMLElement) => c.querySelector('svg > path')!;
		expect(pathOf(one.container)).not.toBe(pathOf(two.container));
		expect(pathOf(two.container).getAttribute('d')).toBe('M1 1h4');
		const svg = two.container.querySelector('svg')!;
		expect(svg.getAttribute('style')).toMatch(/^color: red;?$/);
		expect(svg.getAttribute('data-x')).toBe('1');
		expect(svg.getAttribute('viewBox')).toBe('0 0 16 16');
		one.rerender({ icon: 'qrxsame:b' });
		flushSync();
		const drawn = one.container.querySelector('svg')!;
		expect(drawn.getAttribute('data-icon')).toBe('qrxsame:b');
		expect(drawn.children).toHaveLength(1);
		expect(drawn.querySelector('rect')).not.toBeNull();
	});
});
