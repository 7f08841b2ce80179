export type DisplayWidth = number | 'full' | null;
export type FloatAlign = 'left' | 'center' | 'right' | null;

export interface ImageLabelLayout {
	/** Length of the alt text within the label (up to the winning bar). */
	altEnd: number;
	displayWidth: DisplayWidth;
	floatAlign: FloatAlign;
}

const WIDTH = '[1-9][0-9]*';
const FORMS: [RegExp, FloatAlign][] = [
	[new RegExp(`^:(${WIDTH}):$`), 'center'],
	[new RegExp(`^:(${WIDTH})$`), 'left'],
	[new RegExp(`^(${WIDTH}):$`), 'right'],
	[new RegExp(`^(${WIDTH})$`), null]
];

/** The layout suffix of an image label, `null` when there is none; `malformed` when the tail looks like a failed attempt. */
export function parseImageLabelLayout(label: string): { layout: ImageLabelLayout | null; malformed: boolean } {
	for (let bar = label.lastIndexOf('|'); bar >= 0; bar = bar === 0 ? -1 : label.lastIndexOf('|', bar - 1)) {
		const tail = label.slice(bar + 1);
		if (tail === '-1') return { layout: { altEnd: bar, displayWidth: 'full', floatAlign: null }, malformed: false };
		for (const [re, align] of FORMS) {
			const m = re.exec(tail);
			if (m) return { layout: { altEnd: bar, displayWidth: Number(m[1]), floatAlign: align }, malformed: false };
		}
	}
	const last = label.lastIndexOf('|');
	if (last < 0) return { layout: null, malformed: false };
	const tail = label.slice(last + 1);
	const malformed = tail === '-1' || /^:?-?[0-9]+:?$/.test(tail) || /^[0-9]/.test(tail);
	return { layout: null, malformed };
}

export function serializeImageLayoutSuffix(width: DisplayWidth, align: FloatAlign): string {
	if (width === 'full') return '|-1';
	if (width === null || !(width > 0)) return '';
	if (align === 'left') return `|:${width}`;
	if (align === 'right') return `|${width}:`;
	if (align === 'center') return `|:${width}:`;
	return `|${width}`;
}

/** The picture's style: inline at most 12rem high without a layout, else a block of its width and alignment. */
export function imageLayoutCss(width: DisplayWidth, align: FloatAlign): string {
	if (width === null) return 'max-height: 12rem; max-width: 100%;';
	const w = width === 'full' ? 'width: 100%;' : `width: ${width}px;`;
	const margins = width === 'full' ? '' : align === 'left' ? ' margin-right: auto;' : align === 'right' ? ' margin-left: auto;' : align === 'center' ? ' margin-left: auto; margin-right: auto;' : '';
	return `display: block; max-width: 100%; ${w}${margins}`;
}
