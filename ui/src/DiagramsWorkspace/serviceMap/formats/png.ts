// The map as a PNG: the SVG picture drawn on a canvas at twice its size. Runs in a page only.
import { ServiceMapError, type ServiceMap } from "../model";
import { pngText } from "../strings";
import { exportSvg } from "./svg";
import { exportBaseName } from "./table";

export interface PngFile {
  fileName: string;
  blob: Blob;
}

function svgSize(svg: string): { width: number; height: number } {
  const width = Number(/<svg[^>]*\swidth="([\d.]+)"/.exec(svg)?.[1]);
  const height = Number(/<svg[^>]*\sheight="([\d.]+)"/.exec(svg)?.[1]);
  return Number.isFinite(width) && Number.isFinite(height) && width > 0 && height > 0 ? { width, height } : { width: 800, height: 600 };
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new ServiceMapError(pngText.notDrawn));
    image.src = url;
  });
}

export async function exportMapPng(map: ServiceMap): Promise<PngFile> {
  const svg = exportSvg(map);
  const { width, height } = svgSize(svg);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  try {
    const image = await loadImage(url);
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(width * 2);
    canvas.height = Math.ceil(height * 2);
    const context = canvas.getContext("2d");
    if (context === null) throw new ServiceMapError(pngText.noCanvas);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    if (blob === null) throw new ServiceMapError(pngText.noPng);
    return { fileName: `${exportBaseName(map.name)}.png`, blob };
  } finally {
    URL.revokeObjectURL(url);
  }
}
