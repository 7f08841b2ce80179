// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { BUILTIN_THEME_TABLE } from './builtin-themes';

const read = (file: string) => readFileSync(new URL(file, import.meta.url), 'utf8');
const declarations = (css: string) => new Map([...css.matchAll(/(--[a-z0-9-]+)\s*:\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));

type Rgb = [number, number, number];
function rgb(hex: string): Rgb {
	let h = hex.replace('#', '');
	if (h.length === 3) h = [...h].map((c) => c + c).join('');
	return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as Rgb;
}
const channel = (c: number) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const luminance = ([r, g, b]: Rgb) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
const contrast = (a: Rgb, b: Rgb) => {
	const [x, y] = [luminance(a), luminance(b)];
	return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
};
/** `color-mix(in srgb, a p, b)`. */
const mix = (a: Rgb, p: number, b: Rgb) => a.map((v, i) => v * p + b[i] * (1 - p)) as Rgb;

const rules = new Map(
	[...read('./selection-rows.css').matchAll(/:root\[data-theme="([^"]+)"\]\s*\{([^}]*)\}/g)].map((m) => [m[1], declarations(m[2])])
);

describe('selected rows', () => {
	// The Details view rests rows on the sunken surface and stripes every other one with 30 % of it over the base.
	it.each(BUILTIN_THEME_TABLE.map(([slug]) => [`qrx.${slug}`]))('%s: the selection stands 3:1 from both stripes and its text reads at 4.5:1', (id) => {
		const theme = declarations(read(`./themes/${id.slice('qrx.'.length)}/theme.css`));
		const selection = rules.get(id);
		expect(selection, `no selection colours for ${id}`).toBeDefined();
		const background = rgb(selection!.get('--selection-row-bg')!);
		const text = rgb(selection!.get('--selection-row-text')!);
		const sunken = rgb(theme.get('--surface-sunken')!);
		const stripes = [sunken, mix(sunken, 0.3, rgb(theme.get('--surface-base')!))];
		for (const stripe of stripes) expect(contrast(background, stripe)).toBeGreaterThanOrEqual(3);
		expect(contrast(text, background)).toBeGreaterThanOrEqual(4.5);
	});
});
