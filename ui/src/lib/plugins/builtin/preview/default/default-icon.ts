// The file-type icon edge of a default tile.
export const defaultThumbnailIconSize = (edge: number) => Math.round(Math.min(Math.max(edge * 0.78, 24), edge - 8));
