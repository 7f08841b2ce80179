// Contrast of two computed CSS colours, as the WCAG defines it.

/** The red, green and blue of a computed colour: rgb(r, g, b), or color(srgb r g b) with channels from 0 to 1 for mixes. */
function channels(css) {
	const values = css.replace(/^color\(srgb/, '').match(/[\d.]+/g).slice(0, 3).map(Number);
	return css.startsWith('color(srgb') ? values.map((v) => v * 255) : values;
}

function luminance(css) {
	const [r, g, b] = channels(css).map((c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
	return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a, b) {
	const [x, y] = [luminance(a), luminance(b)];
	return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}
