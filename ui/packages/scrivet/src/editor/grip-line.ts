// The grip's vertical alignment with its block's first line: the line's text size, its height and
// a nudge down, as classes the row's chrome styles.
const HEADING_SIZES = ['3xl', '2xl', 'xl', 'lg', 'base', 'sm'];
const HEADING_NUDGES = [30, 26, 22, 18, 14, 10];

export function blockGripLineClass(kind: string, headingLevel?: number | null): string {
	switch (kind) {
		case 'listItem':
			return 'md-grip-text-base md-grip-leading-relaxed md-grip-nudge-3';
		case 'heading': {
			const level = headingLevel && headingLevel >= 1 && headingLevel <= 6 ? headingLevel : 2;
			return `md-grip-text-${HEADING_SIZES[level - 1]} md-grip-leading-relaxed md-grip-nudge-${HEADING_NUDGES[level - 1]}`;
		}
		case 'callout':
			return 'md-grip-text-base md-grip-nudge-callout';
		case 'toggle':
			return 'md-grip-text-sm md-grip-nudge-toggle';
		case 'bookmark':
			return 'md-grip-text-sm md-grip-nudge-bookmark';
		default:
			return 'md-grip-text-base md-grip-leading-relaxed';
	}
}
