export type DndAxis = 'x' | 'y';
export type DndPreview = 'indicator' | 'live-order';

export interface DndItemData {
	id: string | number;
	scope?: string;
	ghost?: { icon?: string; label: string };
	[key: string]: unknown;
}

export interface DndListOptions<T extends DndItemData = DndItemData> {
	id: string;
	axis?: DndAxis;
	preview?: DndPreview;
	liveIndicator?: 'none' | 'dim';
	lockGhostAxis?: boolean;
	acceptFrom?: string[];
	sourceOnly?: boolean;
	showZoneIndicator?: boolean;
	onReorder?: (from: number, to: number) => void;
	onPreviewReorder?: (from: number, to: number) => void;
	onReorderCommit?: () => void;
	onReorderCancel?: () => void;
	onPreviewReceive?: (item: T, fromListId: string, index: number) => void;
	onReceive?: (item: T, fromListId: string, index: number) => void;
	onRemove?: (item: T) => void;
	canReceive?: (item: T, fromListId: string) => boolean;
}

export type DndListConfig = DndListOptions<DndItemData>;

export interface DndItemOptions<T extends DndItemData = DndItemData> {
	id: string | number;
	data?: T;
	disabled?: boolean;
	/** CSS selector: only presses inside a matching element of the item start a drag. */
	dragHandle?: string;
	/** Presses on buttons and inputs may start a drag too. */
	allowInteractiveDrag?: boolean;
}

export interface Point {
	x: number;
	y: number;
}

export interface Box {
	left: number;
	top: number;
	width: number;
	height: number;
}

export interface EdgeRect extends Box {
	right: number;
	bottom: number;
}
